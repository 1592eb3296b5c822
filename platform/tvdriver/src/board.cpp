/*
 * Keeps one process-wide board and its lock, and finds windows only once the board is initialised.
 */
#include "board.h"

namespace tvdriver {

std::mutex& boardMutex() {
    static std::mutex m;
    return m;
}

Board& board() {
    static Board b{};
    return b;
}

Window* findWindow(unsigned char id) {
    Board& b = board();
    if (!b.initialised || id >= kWindowCount) return nullptr;
    return &b.windows[id];
}

}  // namespace tvdriver
