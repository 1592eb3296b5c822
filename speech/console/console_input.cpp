/*
 * Reads the console's answers from stdin as a character, a number or a line of text. One shared
 * reader retries until it gets something, so callers have no read failure to handle.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "speech_console.h"

namespace {

// One read of at most size - 1 characters, retried every 200 ms until it succeeds.
void read_line(char* buffer, int size) {
    fflush(stdout);
    while (!fgets(buffer, size, stdin)) {
        // Clears the end-of-file state, which could otherwise make each retry fail at once.
        clearerr(stdin);
        usleep(200 * 1000);
    }
}

bool is_empty(const char* line) { return line[0] == '\n' || line[0] == '\0'; }

}  // namespace

char input_char() {
    char line[32];
    read_line(line, sizeof line);
    return line[0];
}

int input_number() {
    char line[32];
    do { read_line(line, sizeof line); } while (is_empty(line));
    return static_cast<int>(strtol(line, nullptr, 10));
}

bool input_number_cancellable(int* value) {
    char line[32];
    read_line(line, sizeof line);
    // *value stays untouched, so the caller's default survives.
    if (is_empty(line)) return false;
    *value = static_cast<int>(strtol(line, nullptr, 10));
    return true;
}

void input_line(char* buffer, int size) { read_line(buffer, size); }
