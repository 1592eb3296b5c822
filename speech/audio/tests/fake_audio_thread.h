// An AudioThread whose device records every chunk it is given, can hold the worker inside
// a write until released, and answers with scripted statuses.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "audio_thread.h"

// Every field below is shared between the test thread and the thread doing the writes, so each
// method takes mFake before touching one, apart from allSamples(), which goes through written().
class FakeAudioThread : public AudioThread {
public:
    FakeAudioThread(MessageThread* msg, _tts_config* config) : AudioThread("FakeAudio", msg, config) {}

    int device_init(int rate, int channels) override {
        std::lock_guard<std::mutex> lock(mFake);
        inits++;
        lastRate = rate;
        lastChannels = channels;
        if (!initOk) return 0;
        // A non-null mDevice stands for an open device. A repeated init therefore raises inits but
        // not opens, and after a deinit the next successful one counts as an open again.
        opens += mDevice == nullptr;
        mDevice = this;
        return 1;
    }
    int device_deinit() override {
        std::lock_guard<std::mutex> lock(mFake);
        deinits++;
        mDevice = nullptr;
        return 1;
    }
    int device_flush() override {
        std::lock_guard<std::mutex> lock(mFake);
        flushes++;
        return 0;
    }
    int device_write(const void* samples, int count, int* status) override {
        std::unique_lock<std::mutex> lock(mFake);
        const int16_t* s = static_cast<const int16_t*>(samples);
        // Recorded before the wait, so a test can already see the chunk in written() while the
        // write is held.
        chunks.emplace_back(s, s + count);
        held = hold;
        mCond.notify_all();
        // Waiting gives up mFake, which lets isHeld() and releaseWrites() run meanwhile.
        mCond.wait(lock, [&] { return !hold; });
        held = false;
        *status = 0;
        // Without a scripted answer the whole chunk counts as consumed, with status 0. A scripted
        // count changes only the return value; the recorded chunk stays complete.
        int result = count;
        if (!statuses.empty()) {
            *status = statuses.front().first;
            result = statuses.front().second;
            statuses.pop_front();
        }
        return result;
    }

    void holdWrites() {
        std::lock_guard<std::mutex> lock(mFake);
        hold = true;
    }
    void releaseWrites() {
        std::lock_guard<std::mutex> lock(mFake);
        hold = false;
        mCond.notify_all();
    }
    bool isHeld() {
        std::lock_guard<std::mutex> lock(mFake);
        return held;
    }
    void setInitOk(bool ok) {
        std::lock_guard<std::mutex> lock(mFake);
        initOk = ok;
    }
    // (status, consumed) answered by the next writes, in order
    void script(std::initializer_list<std::pair<int, int>> answers) {
        std::lock_guard<std::mutex> lock(mFake);
        // Replaces answers left over from an earlier script.
        statuses.assign(answers.begin(), answers.end());
    }
    std::vector<std::vector<int16_t>> written() {
        std::lock_guard<std::mutex> lock(mFake);
        return chunks;
    }
    std::vector<int16_t> allSamples() {
        std::vector<int16_t> all;
        // No lock is taken here, because written() locks mFake itself and a std::mutex must not be
        // locked twice by one thread.
        for (const auto& c : written()) all.insert(all.end(), c.begin(), c.end());
        return all;
    }
    int count(int FakeAudioThread::*field) {
        std::lock_guard<std::mutex> lock(mFake);
        return this->*field;
    }

    int inits = 0, opens = 0, deinits = 0, flushes = 0, lastRate = 0, lastChannels = 0;

private:
    std::mutex mFake;
    std::condition_variable mCond;
    std::vector<std::vector<int16_t>> chunks;
    std::deque<std::pair<int, int>> statuses;
    // hold is the test's request; held tells that a write has arrived and is waiting on it.
    bool hold = false, held = false, initOk = true;
};
