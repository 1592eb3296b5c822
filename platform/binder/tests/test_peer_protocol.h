// Transaction codes of the test service that binder_test_peer publishes.
#pragma once

#include <cstdint>

namespace peer {
constexpr const char* DESCRIPTOR = "kavo.test.IPeer";
enum : uint32_t {
    ECHO = 1,           // int32, C string -> the same, then the server's pid
    CALL_BACK = 2,      // binder, int32 v -> status and result of binder.transact(CALLED, v) (sync)
    COUNT_ONEWAY = 3,   // counts one-way requests
    GET_COUNT = 4,      // -> the count
    BLOCK = 5,          // prints "blocked", never answers
    RETURN_BINDER = 6,  // binder -> the same binder
    RAW = 7,            // int32 n -> n raw bytes (each i & 0xff)
};
// Code the peer uses when it calls a client object back.
constexpr uint32_t CALLED = 1;
}  // namespace peer
