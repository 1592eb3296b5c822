// The service's debug menu on standard input and output: status, per-connection and global
// settings, log level and the mixer debug codes sent to a client's notification port. It runs
// on the main thread for the life of the process and changes the Service only through the
// same calls as the request ports.
#pragma once

#include <cstdint>

#include "tts_speaker.h"

class TTSSpeaker::DebugMenu {
public:
    explicit DebugMenu(Service* service) : mService(service) {}
    void run();  // never returns

private:
    void status();
    void session(int slot);
    void sessionSetting(uint32_t id);
    void globalSetting();
    void logLevel();
    void mixerDebug(uint32_t id);

    Service* mService;
    int mSelected = Service::kSlotCount;  // no slot selected
};
