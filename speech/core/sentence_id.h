// Identity of one client request: the client's message number and its connection.
#pragma once

#include <cstdint>

struct sentence_id {
    uint32_t mid;       // message number chosen by the client
    uint32_t sid;       // the client connection; 0 = no client
    uint32_t extra[3];  // carried along unchanged
};

// Ordering of id sets: by mid alone, unsigned.
struct sentence_id_mid_less {
    bool operator()(const sentence_id& a, const sentence_id& b) const { return a.mid < b.mid; }
};
