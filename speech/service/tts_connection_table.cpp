/*
 * Keeps plain pointers to the open connections in a fixed array and takes one mutex around each
 * access to it. The table deletes nothing: take() hands the pointer back to its caller. Finding a
 * free slot and filling it are two separate lockings, so the caller must keep other openings out
 * between them.
 */
#include "tts_connection_table.h"

TTSSpeaker::ConnectionTable::ConnectionTable() : mMutex("Service slot mutex"), mSlots{} {}

int TTSSpeaker::ConnectionTable::count() {
    TTSScopedMutex lock(&mMutex);
    int n = 0;
    for (Connection* c : mSlots) n += c != nullptr;
    return n;
}

// Bit i stands for slot i: with slots 0 and 2 filled the result is 1 + 4 = 5.
unsigned TTSSpeaker::ConnectionTable::mask() {
    TTSScopedMutex lock(&mMutex);
    unsigned bits = 0;
    for (int i = 0; i < kSlotCount; ++i)
        if (mSlots[i]) bits |= 1u << i;
    return bits;
}

int TTSSpeaker::ConnectionTable::freeSlot() {
    TTSScopedMutex lock(&mMutex);
    for (int i = 0; i < kSlotCount; ++i)
        if (!mSlots[i]) return i;
    return -1;
}

// The slot must be within the array, so a -1 from freeSlot() has to be turned away before this
// call.
void TTSSpeaker::ConnectionTable::put(int slot, Connection* connection) {
    TTSScopedMutex lock(&mMutex);
    mSlots[slot] = connection;
}

// Waits for a with() or forEach() callback in progress; afterwards no lookup finds the connection.
TTSSpeaker::Connection* TTSSpeaker::ConnectionTable::take(int slot) {
    TTSScopedMutex lock(&mMutex);
    Connection* c = mSlots[slot];
    mSlots[slot] = nullptr;
    return c;
}

TTSSpeaker::Connection* TTSSpeaker::ConnectionTable::at(int slot) {
    if (slot < 0 || slot >= kSlotCount) return nullptr;
    TTSScopedMutex lock(&mMutex);
    return mSlots[slot];
}

int TTSSpeaker::ConnectionTable::slotOf(uint32_t id) {
    // 0 is what idAt() returns for an empty slot, so it never matches a connection.
    if (id == 0) return -1;
    TTSScopedMutex lock(&mMutex);
    for (int i = 0; i < kSlotCount; ++i)
        if (mSlots[i] && mSlots[i]->id() == id) return i;
    return -1;
}

uint32_t TTSSpeaker::ConnectionTable::idAt(int slot) {
    if (slot < 0 || slot >= kSlotCount) return 0;
    TTSScopedMutex lock(&mMutex);
    return mSlots[slot] ? mSlots[slot]->id() : 0;
}

std::vector<TTSSpeaker::ConnectionTable::Owner> TTSSpeaker::ConnectionTable::owners() {
    TTSScopedMutex lock(&mMutex);
    std::vector<Owner> list;
    for (Connection* c : mSlots)
        if (c) list.push_back({c->id(), c->ownerPid()});
    return list;
}

bool TTSSpeaker::ConnectionTable::with(uint32_t id, const std::function<void(Connection&)>& fn) {
    if (id == 0) return false;
    TTSScopedMutex lock(&mMutex);
    for (Connection* c : mSlots) {
        if (c && c->id() == id) {
            fn(*c);
            return true;
        }
    }
    return false;
}

// Empty slots are passed too, with a null connection.
void TTSSpeaker::ConnectionTable::forEach(const std::function<void(int slot, Connection* connection)>& fn) {
    TTSScopedMutex lock(&mMutex);
    for (int i = 0; i < kSlotCount; ++i) fn(i, mSlots[i]);
}
