// Stress loop: create, enable, speak a file and flush it, disable, destroy, for ever.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "speech_console.h"

namespace {

// A return of 0 from fread ends the loop at end of file and on a read error alike, so the caller
// gets whatever was read up to then, or an empty string.
std::string read_whole(FILE* file) {
    std::string text;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    return text;
}

// Each call uses up one mid of the slot, a flush included: two sentences and a flush after a
// create go out as 0, 1 and 2. text is looked at only for QTTS_SAY_SPEAK, so a flush can pass
// nullptr.
void say(int slot, unsigned type, const char* text) {
    qtts_sentence sentence{};
    sentence.mid = g_tester.next_mid[slot]++;
    sentence.type = type;
    if (type == QTTS_SAY_SPEAK) sentence.text = text;
    qtts_say(g_tester.handle[slot], &sentence);
}

}  // namespace

void console_stress_loop() {
    for (;;) {
        const int slot = g_tester.current;
        if (g_tester.count < TTS_TESTER_SLOTS && !g_tester.handle[slot]) {
            qtts_params params{&g_tester, tester_callback};
            g_tester.handle[slot] = qtts_create(&params);
            if (g_tester.handle[slot]) g_tester.count++;
            printf("TTS API create tts session[%d][%p]\n", g_tester.count, static_cast<void*>(g_tester.handle[slot]));
            g_tester.next_mid[slot] = 0;
            g_tester.said_mid[slot] = 0;
        }
        // A failed create is final: the process stays here and repeats the message every 100
        // seconds.
        if (!g_tester.handle[slot]) {
            for (;;) {
                printf("TTS API create tts session fail %d\n", g_tester.count);
                fflush(stdout);
                sleep(100);
            }
        }
        int enable[2] = {QTTS_CMD_SET_ENABLE, 1};
        printf("[QTTS client] Enable\n");
        qtts_command(g_tester.handle[slot], enable);

        printf("[Read sentence]\n");
        fflush(stdout);
        if (FILE* file = fopen("qtts.txt", "rb")) {
            std::string text = read_whole(file);
            fclose(file);
            size_t cut = 0;
            // cut sits one past the last full stop. In "A. B.C" the stops at 1 and 4 give "A." and
            // " B."; "C" has no stop after it and is not sent.
            for (size_t stop = text.find('.'); stop != std::string::npos; stop = text.find('.', cut)) {
                say(slot, QTTS_SAY_SPEAK, text.substr(cut, stop + 1 - cut).c_str());
                cut = stop + 1;
            }
            sleep(10 + static_cast<unsigned>(rand() % 10));
            say(slot, QTTS_SAY_FLUSH, nullptr);
            sleep(static_cast<unsigned>(rand() % 4));
        }

        printf("[QTTS client] disable\n");
        int disable[2] = {QTTS_CMD_SET_ENABLE, 0};
        qtts_command(g_tester.handle[slot], disable);
        printf("[QTTS client] Destroy %d / %d\n", static_cast<int>(g_tester.next_mid[slot]),
               static_cast<int>(g_tester.said_mid[slot]));
        fflush(stdout);
        qtts_destroy(g_tester.handle[slot]);
        // The next create needs both steps: a handle left set would be used after its destroy, and
        // a count left up would reach TTS_TESTER_SLOTS after four rounds.
        g_tester.handle[slot] = nullptr;
        g_tester.count--;
    }
}
