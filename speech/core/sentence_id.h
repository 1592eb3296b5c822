// Identity of one client request: the client's message number and its connection.
#pragma once

#include <cstdint>

struct sentence_id {
    uint32_t mid;       // message number chosen by the client
    uint32_t sid;       // the client connection; 0 = no client
    uint32_t extra[3];  // carried along unchanged
};
