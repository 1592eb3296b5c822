// A Listener that records every delivery and can hold deliveries to one client until released.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "message_thread.h"

// Every callback funnels into record(), which logs the delivery and a text mark under one mutex
// and then blocks the calling thread if the delivery is for the held sid. To stage a stall, call
// hold(), poll holding() until it turns true, check what else got through, then call release().
// The getters return copies, so they can be used while other threads keep recording.
class RecordingListener : public Listener {
public:
    struct Delivery {
        int type;
        uint32_t mid;
        uint32_t sid;
        bool operator==(const Delivery& o) const { return type == o.type && mid == o.mid && sid == o.sid; }
    };

    void saying(sentence_id id) override { record(0, id); }
    void said(sentence_id id) override { record(1, id); }
    void stopped(sentence_id id) override { record(2, id); }
    // The codes do not follow the order of these methods: capabilities is 4 and verbosity is 3.
    void capabilitiesChanged(sentence_id id) override { record(4, id); }
    void verbosityChanged(sentence_id id) override { record(3, id); }
    void propertiesChanged(sentence_id id) override { record(5, id); }

    std::vector<Delivery> deliveries() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mDeliveries;
    }
    size_t count() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mDeliveries.size();
    }
    // Deliveries to `sid` wait in the listener until release().
    void hold(uint32_t sid) {
        std::lock_guard<std::mutex> lock(mMutex);
        mHeldSid = sid;
    }
    void release() {
        std::lock_guard<std::mutex> lock(mMutex);
        // Zero means that nobody is held, so a delivery whose sid is 0 cannot be held back.
        mHeldSid = 0;
        mCond.notify_all();
    }
    bool holding() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mWaiting;
    }
    // Text markers interleaved with deliveries, to check what happened first.
    void mark(const std::string& what) {
        std::lock_guard<std::mutex> lock(mMutex);
        mMarks.push_back(what);
    }
    std::vector<std::string> marks() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mMarks;
    }

private:
    void record(int type, sentence_id id) {
        std::unique_lock<std::mutex> lock(mMutex);
        mDeliveries.push_back({type, id.mid, id.sid});
        mMarks.push_back("delivered " + std::to_string(type) + ":" + std::to_string(id.mid));
        // The delivery is already recorded here, so count() includes one that is still blocked.
        // The wait gives up mMutex, which lets other threads record and the test call release()
        // meanwhile.
        if (mHeldSid && mHeldSid == id.sid) {
            mWaiting = true;
            mCond.wait(lock, [&] { return mHeldSid != id.sid; });
            mWaiting = false;
            mMarks.push_back("released " + std::to_string(id.mid));
        }
    }

    std::mutex mMutex;
    std::condition_variable mCond;
    std::vector<Delivery> mDeliveries;
    std::vector<std::string> mMarks;
    uint32_t mHeldSid = 0;
    bool mWaiting = false;
};
