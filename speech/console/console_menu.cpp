// The interactive menu, its callback and the per-key actions.
#include <cstdio>
#include <cstring>

#include "speech_console.h"

// Shared by the menu, file mode and the callback, which receives its address as the user pointer.
// The callback stores said_mid, and file mode polls it to learn that its last chunk is done.
tts_tester g_tester;

namespace {

const char* const kRule = "==========================================";
// Slot number times 2^28, which gives each slot its own range of 268435456 message ids.
const unsigned kFirstMid[TTS_TESTER_SLOTS] = {0, 268435456, 536870912, 805306368};

void print_menu() {
    printf(
        "%s\n[TTS test menu]\n[c]reate TTS session\n[s]peak to TTS\n[d]estroy TTS session\n"
        "[f]rom file \n[e]able or disable\n[v]erbosity enable or disable\n[r]ate\n[a]gin\n"
        "[q]uit the test\n%s\n",
        kRule, kRule);
    for (int i = 0; i < TTS_TESTER_SLOTS; ++i)
        printf("[%s%d] %s ", i == g_tester.current ? "*" : "", i, g_tester.handle[i] ? "on" : "off");
    printf("\n%s\n", kRule);
}

// The slot and count change only on success, which keeps count equal to the number of occupied
// slots. next_mid is left alone, so a session recreated in a slot continues its numbering.
void create_session(int slot) {
    qtts_params params{&g_tester, tester_callback};
    qtts_handle handle = qtts_create(&params);
    if (!handle) return;
    g_tester.handle[slot] = handle;
    g_tester.count++;
    printf("TTS API create tts session\n");
}

void speak(int slot) {
    // Static, so the text that sentence.text points to stays valid after speak() returns, until
    // the next spoken message overwrites it.
    static char line[512];
    qtts_sentence sentence{};
    printf("Please select your message type\n[s]ilence [f]lush, other for normal speech\n");
    char kind = input_char();
    if (kind == 'f') {
        sentence.type = QTTS_SAY_FLUSH;
    } else if (kind == 's') {
        printf("Please type silence duration in ms\n");
        int ms = 0;
        // An empty answer means a silence of 0 ms.
        if (!input_number_cancellable(&ms)) ms = 0;
        sentence.type = QTTS_SAY_SILENCE;
        sentence.ms = static_cast<unsigned>(ms);
    } else {
        printf("Please type your message:\n");
        input_line(line, sizeof line);
        sentence.type = QTTS_SAY_SPEAK;
        sentence.text = line;
    }
    // Flush and silence use up an id as well, so next_mid is one past the newest id sent in this
    // slot.
    sentence.mid = g_tester.next_mid[slot]++;
    qtts_say(g_tester.handle[slot], &sentence);
}

void send_command(int slot, int command, int value) {
    int words[2] = {command, value};
    qtts_command(g_tester.handle[slot], words);
}

}  // namespace

// Drops the handles without destroying them, so it must run while no session is open.
void tester_init() {
    for (int i = 0; i < TTS_TESTER_SLOTS; ++i) {
        g_tester.handle[i] = nullptr;
        g_tester.next_mid[i] = kFirstMid[i];
        g_tester.said_mid[i] = 0;
    }
    g_tester.count = 0;
    g_tester.current = 0;
}

int tester_callback(void* user, unsigned type, int value) {
    tts_tester* tester = static_cast<tts_tester*>(user);
    int slot = tester->current;
    printf("[TTS API] Get listen[%p] %d : %d enter\n", user, static_cast<int>(type), value);
    switch (type) {
        case QTTS_NOTE_SAYING:
            printf("[REPLY] Saying id = %d / %d\n", value, static_cast<int>(tester->next_mid[slot].load()));
            break;
        case QTTS_NOTE_SAID:
            // File mode waits until said_mid + 1 equals next_mid. If the last chunk had id 41,
            // next_mid is 42 and storing 41 here ends the wait.
            tester->said_mid[slot] = static_cast<unsigned>(value);
            printf("[REPLY] Said id = %d / %d\n", value, static_cast<int>(tester->next_mid[slot].load()));
            break;
        case QTTS_NOTE_STOPPED: printf("[REPLY] Sopped id = %d\n", value); break;
        case QTTS_NOTE_VERBOSITY: printf("[REPLY] Verosity changed\n"); break;
        case QTTS_NOTE_CAPABILITIES: printf("[REPLY] Capability changed\n"); break;
        default: printf("[REPLY] Unkown reply\n"); break;
    }
    printf("[TTS API] Get listen[%p] %d : %d leave\n", user, static_cast<int>(type), value);
    // Shows the reply at once even when stdout is fully buffered, as with a pipe.
    fflush(stdout);
    return 0;
}

void console_menu() {
    printf("[TTS API] Test start\n");
    tester_init();
    for (;;) {
        print_menu();
        char key = input_char();
        // Read once per key; a digit key changes the current slot for the following round.
        int slot = g_tester.current;
        int value = 0;
        switch (key) {
            case 'c':
                // An occupied slot is left as it is, since a second create would overwrite the
                // only handle to its session.
                if (g_tester.count < TTS_TESTER_SLOTS && !g_tester.handle[slot]) create_session(slot);
                break;
            case 'd':
                if (g_tester.handle[slot]) {
                    qtts_destroy(g_tester.handle[slot]);
                    g_tester.handle[slot] = nullptr;
                    g_tester.count--;
                }
                break;
            case 's':
                if (g_tester.handle[slot]) speak(slot);
                break;
            case 'f':
                if (g_tester.handle[slot])
                    console_file_mode();
                else
                    printf("Please connect to TTS server first\n");
                break;
            case 'e':
                printf("Disable[0] or Enable[1]:\n");
                // An empty line cancels and sends nothing. Values above 1 are ignored, and the
                // rest is reduced to 0 or 1 before sending.
                if (input_number_cancellable(&value) && value <= 1) {
                    printf("%s\n", value > 0 ? "enable" : "disable");
                    send_command(slot, QTTS_CMD_SET_ENABLE, value > 0);
                }
                break;
            case 'v':
                printf("Verbosity Low[0] or High[1]:\n");
                if (input_number_cancellable(&value) && value <= 1) {
                    send_command(slot, QTTS_CMD_SET_VERBOSITY, value > 0);
                    printf("%s\n", value > 0 ? "enable" : "disable");
                }
                break;
            case 'r':
                printf("Please type the rate:[0] Slow [1] Normal [2] Fast\n");
                // Unlike the two switches above, this prompt cannot be cancelled: empty lines are
                // read again until something is typed. Text that is not a number reads as 0, which
                // selects slow.
                value = input_number();
                if (value <= 2) send_command(slot, QTTS_CMD_SET_SPEED, value);
                break;
            case 'a': console_stress_loop(); break;
            case 'q':
                // Quitting closes the sessions of all slots, not just the current one.
                for (int i = 0; i < TTS_TESTER_SLOTS; ++i) {
                    if (g_tester.handle[i]) {
                        qtts_destroy(g_tester.handle[i]);
                        g_tester.handle[i] = nullptr;
                        g_tester.count--;
                    }
                }
                return;
            default:
                // Selecting a slot needs no session, because that is how a free slot is chosen
                // before creating one. The digits are fixed here, so they must change together
                // with TTS_TESTER_SLOTS.
                if (key >= '0' && key <= '3')
                    g_tester.current = key - '0';
                else if (key >= '4' && key <= '9')
                    printf("Client id[%d] is invalid\n", key - '0');
                break;
        }
    }
}
