/*
 * Prints a text menu and acts on what is typed on standard input. run() shows the status, reads a
 * line and uses its first character to select a slot or start one of the settings. The settings
 * prompt for numbers and leave a value alone when the answer is empty or out of range. Only a slot
 * number is remembered between commands; the settings of a connection work on its id, so answers
 * cannot reach a different connection that took over the slot meanwhile.
 */
#include "tts_debug_menu.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tts_connection_table.h"
#include "tts_log.h"

namespace {

const char* const kRule = "==========================================";
const char* const kLevelNames[] = {"Slow", "Norm", "Fast"};
const char* const kPitchNames[] = {"Low", "Norm", "High"};
constexpr unsigned kMixerDump = 0x7F000001;
constexpr int kMixerDumpValue = 0x12345678;
constexpr unsigned kMixerLogLevel = 0x7F000002;
constexpr int kMaxLogLevel = 5;

// A value outside the table prints as "?" instead of indexing past the names.
const char* speedName(int speed) { return speed >= 0 && speed <= 2 ? kLevelNames[speed] : "?"; }
const char* pitchName(int pitch) { return pitch >= 0 && pitch <= 2 ? kPitchNames[pitch] : "?"; }

// Returns only with input in hand. At end of file or on an error it clears the stream state and
// sleeps 200 ms, so a closed standard input does not keep the processor busy.
void readLine(char* line, int size) {
    fflush(stdout);
    while (!fgets(line, size, stdin)) {
        clearerr(stdin);
        usleep(200 * 1000);
    }
}

// An empty line gives '\n', which matches no command, so run() simply shows the status again.
char readKey() {
    char line[32];
    readLine(line, sizeof line);
    return line[0];
}

// False when an empty line cancelled the prompt.
bool readNumber(int* value) {
    char line[32];
    readLine(line, sizeof line);
    // *value stays unset here, so callers must test the result before they look at the number.
    if (line[0] == '\n' || line[0] == '\0') return false;
    *value = static_cast<int>(strtol(line, nullptr, 10));
    return true;
}

void printChoices(const char* const* names) {
    for (int i = 0; i < 3; ++i) printf("[%d] %s\n", i, names[i]);
}

}  // namespace

void TTSSpeaker::DebugMenu::status() {
    Service& s = *mService;
    printf("\n[TTS service menu(%s)]\n", "2017-06-19");
    printf("%s\n[Global status]\n", kRule);
    printf("\tEnable    = %s\n", s.enable() ? "True" : "False");
    printf("\tVerbosity = %s\n", s.verbosity() ? "High" : "Low");
    printf("\tSpeed     = %s\n", speedName(s.speed()));
    printf("\tPitch     = %s\n", pitchName(s.pitch()));
    printf("\tVolume     = %d\n", s.volume());
    printf("[Session status](* means selected. Type number to select.)\n\t");
    // The table lock is held while the slots are printed, which keeps each connection in place. A
    // selected slot 1 shows as "[*1](pid)name", an empty slot 2 as "[2](-1)off".
    s.table().forEach([&](int i, Connection* c) {
        printf("[%s%d](%d)%s ", i == mSelected ? "*" : "", i, c ? c->mPid : -1, c ? c->mName : "off");
    });
    printf(
        "\n[Setting option]\n\t[d]isplay session status\n\t[s]ession setting\n"
        "\t[g]lobal setting\n\t[l]evel of debug message\n\t[m]ixer debug\n%s\n",
        kRule);
}

void TTSSpeaker::DebugMenu::session(int slot) {
    // If the slot has emptied since it was selected, idAt() gives 0, with() refuses it and nothing
    // is printed. The rate shown is the service's, the pitch the connection's own.
    mService->table().with(mService->table().idAt(slot), [&](Connection& c) {
        printf("[Session %d]\n===================\n{speech setting}\n", slot);
        printf("\trate = %s pitch = %s\n", speedName(mService->speed()), pitchName(c.mPitch));
        printf("{IPC setting}\n\tINP port: %s\n\tOUT port: %s\n", c.requestPortName(), c.notificationPortName());
    });
}

// The answers are read with nothing held (opening and closing go on meanwhile); each is
// applied to the connection only if it is still the one that was selected.
void TTSSpeaker::DebugMenu::sessionSetting(uint32_t id) {
    ConnectionTable& table = mService->table();
    int value;
    printf("Please type rate[%s]\n", speedName(mService->speed()));
    printChoices(kLevelNames);
    if (readNumber(&value) && value >= 0 && value <= 2) {
        // The setting itself runs without the slot lock: it takes the Service mutex.
        if (table.slotOf(id) >= 0) {
            // Looked up again by id, because the connection may have closed since the check above.
            table.with(id, [&](Connection& c) { c.mSpeed = value; });
            mService->setSpeed(nullptr, value);
        }
    }
    // The service's pitch is shown if the connection is gone by now.
    int pitch = mService->pitch();
    table.with(id, [&](Connection& c) { pitch = c.mPitch; });
    printf("Please type pitch[%s]\n", pitchName(pitch));
    printChoices(kPitchNames);
    if (readNumber(&value) && value >= 0 && value <= 2) {
        // Unlike the rate, the pitch is stored in this connection alone and the service's own
        // value stays.
        table.with(id, [&](Connection& c) {
            TTS_LOG(4, TTS_TAG_SERVICE, "Set pitch to %d\n", value);
            c.mPitch = value;
        });
    }
}

// Asks for five settings in turn; an empty line keeps the current one and goes on to the next
// question.
void TTSSpeaker::DebugMenu::globalSetting() {
    Service& s = *mService;
    int value;
    printf("Enable tts[%s]: [0] Disable [1] Enable\n", s.enable() ? "Enable" : "Disable");
    if (readNumber(&value) && value >= 0 && value <= 1) s.setEnable(value);
    printf("Verbosity [%s]: [0] Low [1] High\n", s.verbosity() ? "High" : "Low");
    if (readNumber(&value) && value >= 0 && value <= 1) s.setVerbosity(value);
    printf("Please choose rate[%s]:\n", speedName(s.speed()));
    printChoices(kLevelNames);
    if (readNumber(&value) && value >= 0 && value <= 2) s.setSpeed(nullptr, value);
    printf("Please choose pitch[%s]\n", pitchName(s.pitch()));
    printChoices(kPitchNames);
    if (readNumber(&value) && value >= 0 && value <= 2) s.setPitch(value);
    printf("Please choose volume[%d]\n", s.volume());
    // The limit is 32768, inclusive, and has to be typed in decimal because readNumber() parses
    // base 10.
    if (readNumber(&value) && value >= 0 && value <= 0x8000) s.setVolume(value);
}

void TTSSpeaker::DebugMenu::logLevel() {
    int value;
    printf("Please set debug level(%d-%d)[%d]:\n", 0, kMaxLogLevel, tts_log_getLevel());
    if (readNumber(&value) && value >= 0 && value <= kMaxLogLevel) tts_log_setLevel(value);
}

// Sent like a notification, on the connection's own delivery.
void TTSSpeaker::DebugMenu::mixerDebug(uint32_t id) {
    printf("Mixer dbg cmd: [d]ump start/stop, [l]og level\n");
    char key = readKey();
    unsigned code;
    int value;
    if (key == 'd') {
        // The dump command carries a fixed value and asks nothing more; only the log level needs a
        // number.
        code = kMixerDump;
        value = kMixerDumpValue;
    } else if (key == 'l') {
        code = kMixerLogLevel;
        printf("Please set debug level (%d-%d):\n", 0, kMaxLogLevel);
        if (!readNumber(&value)) return;
    } else {
        return;
    }
    mService->notify(id, code, value);
}

void TTSSpeaker::DebugMenu::run() {
    ConnectionTable& table = mService->table();
    for (;;) {
        status();
        char key = readKey();
        if (key >= '0' && key <= '9') {
            int slot = key - '0';
            // Any digit is accepted as a key; one beyond the last slot, such as 9, gives id 0 and
            // ends in the message below.
            if (table.idAt(slot))
                mSelected = slot;
            else
                printf("Session id[%d] is not connected or invalid\n", slot);
            continue;
        }
        if (key == 'g') {
            globalSetting();
        } else if (key == 'l') {
            logLevel();
        } else if (key == 'd' || key == 's' || key == 'm') {
            // The id is 0 while nothing is selected and also once the selected connection has
            // closed. It is read once, before the prompts, so the whole dialogue stays with one
            // connection.
            const uint32_t id = table.idAt(mSelected);
            if (!id) {
                printf("Please connect to active session!\n");
                continue;
            }
            if (key == 'd')
                session(mSelected);
            else if (key == 's')
                sessionSetting(id);
            else
                mixerDebug(id);
        }
    }
}

void TTSSpeaker::Service::dbgmenu() { DebugMenu(this).run(); }
