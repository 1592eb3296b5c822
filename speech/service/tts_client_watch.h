// Notices client processes that end without closing (crashed, killed): it watches the
// process of every open connection and reports the connections whose owner is gone, so the
// Service frees their slots and drops their speech.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "tts_base_thread.h"
#include "tts_connection_table.h"

class ClientWatch : public TTSThread {
public:
    using OwnersFn = std::function<std::vector<TTSSpeaker::ConnectionTable::Owner>()>;
    using GoneFn = std::function<void(uint32_t id)>;

    ClientWatch(OwnersFn owners, GoneFn gone);
    ~ClientWatch() override;

    void Run() override;
    void changed();  // the set of connections changed: watch the new set
    void stop();     // ends the thread; the owner joins it

private:
    OwnersFn mOwners;
    GoneFn mGone;
    int mWakeFd;
    std::atomic<bool> mStop;
};

// True when process pid has ended (also when it is a zombie nobody has reaped yet).
bool process_gone(int pid);
