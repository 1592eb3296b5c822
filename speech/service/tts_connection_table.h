// The service's three client slots. Slots are filled and emptied only by the Service while it
// serialises opening and closing; readers on other threads (deliveries, the menu, the client
// watch) look connections up here under the table's own lock, which is never held while
// waiting for anything else.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tts_base_scopedmutex.h"
#include "tts_speaker.h"

class TTSSpeaker::ConnectionTable {
public:
    static constexpr int kSlotCount = 3;

    struct Owner {
        uint32_t id;
        int pid;  // the process that opened the connection
    };

    ConnectionTable();

    int count();
    unsigned mask();
    int freeSlot();  // lowest free slot, -1 when none
    void put(int slot, Connection* connection);
    Connection* take(int slot);  // empties the slot; null when it was empty
    Connection* at(int slot);    // opening/closing side only
    int slotOf(uint32_t id);     // -1 when no connection has that id
    uint32_t idAt(int slot);     // 0 when the slot is empty
    std::vector<Owner> owners();
    // Runs fn on the connection with that id while it cannot be removed. False when none.
    bool with(uint32_t id, const std::function<void(Connection&)>& fn);
    void forEach(const std::function<void(int slot, Connection* connection)>& fn);

private:
    TTSMutex mMutex;
    Connection* mSlots[kSlotCount];
};
