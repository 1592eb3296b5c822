// The synthesis thread in-process against the real audio queue and message thread: the
// device records which client every chunk belonged to and can hold the audio worker.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fake_audio_thread.h"
#include "kavo_test_support.h"
#include "recording_listener.h"
#include "vt_synth_thread.h"

enum { SAYING = 0, SAID = 1, STOPPED = 2 };

inline sentence_id sid_mid(uint32_t sid, uint32_t mid) { return sentence_id{mid, sid, {0, 0, 0}}; }

class SidRecordingAudio : public FakeAudioThread {
public:
    using FakeAudioThread::FakeAudioThread;
    int device_write(const void* samples, int count, int* status) override {
        {
            std::lock_guard<std::mutex> lock(mLog);
            mSids.insert(mSids.end(), count, mCurMID.load());
        }
        return FakeAudioThread::device_write(samples, count, status);
    }
    // Client of every sample written so far.
    std::vector<uint32_t> sids() {
        std::lock_guard<std::mutex> lock(mLog);
        return mSids;
    }
    int queuedBlocks() const { return mQueuedFrames; }

private:
    std::mutex mLog;
    std::vector<uint32_t> mSids;
};

class SynthFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts synth (made by the test) after pointing the configuration at dataDir.
    void startSynth(SynthThread* synth);
    bool waitFor(int type, uint32_t sid, uint32_t mid, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    size_t samplesOf(uint32_t sid);
    static std::string shippedData() { return kavo_test::sourceDir() + "/platform/vtapi/ttsdata"; }

    std::string mDataDir = shippedData();
    RecordingListener listener;
    MessageThread msg;
    _tts_config config[TTS_CONFIG_COUNT];
    SidRecordingAudio audio{&msg, config};
    std::unique_ptr<SynthThread> synth;
};
