// speech_console: interactive and stress-test client of the speech service.
#pragma once

#include <atomic>

#include "qtts_client.h"

#define TTS_TESTER_SLOTS 4

// Whole state of the console. The callback runs on the client library's thread: it writes the
// last said mid the menu thread waits on and reads the next mid and the current slot, hence
// the atomics.
struct tts_tester {
    qtts_handle handle[TTS_TESTER_SLOTS];
    std::atomic<unsigned> next_mid[TTS_TESTER_SLOTS];
    std::atomic<unsigned> said_mid[TTS_TESTER_SLOTS];
    int count;
    std::atomic<int> current;
};

extern tts_tester g_tester;

void tester_init();
int tester_callback(void* user, unsigned type, int value);

// Standard input, a line at a time; a failed read is retried after 200 ms.
char input_char();
int input_number();
bool input_number_cancellable(int* value);  // false when an empty line cancelled
void input_line(char* buffer, int size);

void console_menu();
void console_file_mode();
void console_stress_loop();
