// The service's debug menu on standard input and output: status, per-connection and global
// settings, log level and the mixer debug codes sent to a client's notification port.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tts_log.h"
#include "tts_speaker.h"

namespace {

// Runs a text menu in an endless loop: dbgmenu prints the status, reads a line and passes control
// on by its first character. Digits select a slot; d, s and m act on the selected one, g and l on
// the whole service or its log. The handlers for s and m are given a connection id instead of a
// pointer and look it up under the table mutex after a prompt, since the client may close while
// the menu waits for input. Rate, enable, verbosity and volume are changed through the same
// Service setters that client commands use.
const char* const kRule = "==========================================";
const char* const kLevelNames[] = {"Slow", "Norm", "Fast"};
const char* const kPitchNames[] = {"Low", "Norm", "High"};
constexpr unsigned kMixerDump = 0x7F000001;
constexpr int kMixerDumpValue = 0x12345678;
constexpr unsigned kMixerLogLevel = 0x7F000002;
constexpr int kMaxLogLevel = 5;

// The value is the index, so the range test has to match the three entries of the name table.
const char* speedName(int speed) { return speed >= 0 && speed <= 2 ? kLevelNames[speed] : "?"; }
const char* pitchName(int pitch) { return pitch >= 0 && pitch <= 2 ? kPitchNames[pitch] : "?"; }

void readLine(char* line, int size) {
    fflush(stdout);
    // Returns only with a line read. At end of input the stream's state is cleared, or later reads
    // could keep failing, and the 200 ms pause keeps a service without a terminal from spinning
    // here.
    while (!fgets(line, size, stdin)) {
        clearerr(stdin);
        usleep(200 * 1000);
    }
}

// Only the first character counts, so "session" acts as "s". An empty line gives '\n', which
// matches no key and merely brings the status up again.
char readKey() {
    char line[32];
    readLine(line, sizeof line);
    return line[0];
}

// False when an empty line cancelled the prompt.
bool readNumber(int* value) {
    char line[32];
    readLine(line, sizeof line);
    // value is not written on this path, so callers must test the result before they use it.
    if (line[0] == '\n' || line[0] == '\0') return false;
    *value = static_cast<int>(strtol(line, nullptr, 10));
    return true;
}

void printChoices(const char* const* names) {
    for (int i = 0; i < 3; ++i) printf("[%d] %s\n", i, names[i]);
}

}  // namespace

void TTSSpeaker::Service::menuStatus(int selected) {
    printf("\n[TTS service menu(%s)]\n", "2017-06-19");
    printf("%s\n[Global status]\n", kRule);
    printf("\tEnable    = %s\n", mEnable ? "True" : "False");
    printf("\tVerbosity = %s\n", mVerbosity ? "High" : "Low");
    printf("\tSpeed     = %s\n", speedName(mSpeed));
    printf("\tPitch     = %s\n", pitchName(mPitch));
    printf("\tVolume     = %d\n", mVolume.load());
    printf("[Session status](* means selected. Type number to select.)\n\t");
    {
        TTSScopedMutex slots(&mSlotMutex);
        for (int i = 0; i < kSlotCount; ++i) {
            Connection* c = mSlots[i];
            // An empty slot shows pid -1 and "off": slot 1, selected and empty, prints as
            // [*1](-1)off.
            printf("[%s%d](%d)%s ", i == selected ? "*" : "", i, c ? c->mPid : -1, c ? c->mName : "off");
        }
    }
    printf("\n[Setting option]\n\t[d]isplay session status\n\t[s]ession setting\n"
           "\t[g]lobal setting\n\t[l]evel of debug message\n\t[m]ixer debug\n%s\n",
           kRule);
}

void TTSSpeaker::Service::menuSession(int slot) {
    // Opening and closing also take this mutex, so the connection cannot be removed while its
    // fields are printed. The slot may have emptied since dbgmenu looked, hence the null test.
    TTSScopedMutex table(&mTableMutex);
    Connection* c = mSlots[slot];
    if (!c) return;
    printf("[Session %d]\n===================\n{speech setting}\n", slot);
    // The rate is the service's, which setSpeed changes even when called for one connection; the
    // pitch is the connection's own.
    printf("\trate = %s pitch = %s\n", speedName(mSpeed), pitchName(c->mPitch));
    printf("{IPC setting}\n\tINP port: %s\n\tOUT port: %s\n", c->requestPortName(),
           c->notificationPortName());
}

// The answers are read with nothing held (opening and closing go on meanwhile); each is
// applied to the connection only if it is still the one that was selected.
void TTSSpeaker::Service::menuSessionSetting(uint32_t id) {
    Connection* c;
    int value;
    printf("Please type rate[%s]\n", speedName(mSpeed));
    printChoices(kLevelNames);
    if (readNumber(&value) && value >= 0 && value <= 2) {
        TTSScopedMutex table(&mTableMutex);
        // setSpeed takes the Service mutex inside the table mutex, the same order as onTransact;
        // the reverse order could deadlock.
        if ((c = findConnection(id))) setSpeed(c, value);
    }
    // The global pitch is only what the prompt shows if the connection has gone. The lock below
    // covers just the read and is released before the menu waits for input again.
    int pitch = mPitch;
    {
        TTSScopedMutex table(&mTableMutex);
        if ((c = findConnection(id))) pitch = c->mPitch;
    }
    printf("Please type pitch[%s]\n", pitchName(pitch));
    printChoices(kPitchNames);
    if (readNumber(&value) && value >= 0 && value <= 2) {
        TTSScopedMutex table(&mTableMutex);
        if ((c = findConnection(id))) {
            TTS_LOG(4, TTS_TAG_SERVICE, "Set pitch to %d\n", value);
            c->mPitch = value;
        }
    }
}

void TTSSpeaker::Service::menuGlobalSetting() {
    int value;
    printf("Enable tts[%s]: [0] Disable [1] Enable\n", mEnable ? "Enable" : "Disable");
    if (readNumber(&value) && value >= 0 && value <= 1) setEnable(value);
    printf("Verbosity [%s]: [0] Low [1] High\n", mVerbosity ? "High" : "Low");
    if (readNumber(&value) && value >= 0 && value <= 1) setVerbosity(value);
    printf("Please choose rate[%s]:\n", speedName(mSpeed));
    printChoices(kLevelNames);
    // With no connection given, only the service-wide speed changes and each connection's mSpeed
    // stays as it was.
    if (readNumber(&value) && value >= 0 && value <= 2) setSpeed(nullptr, value);
    printf("Please choose pitch[%s]\n", pitchName(mPitch));
    printChoices(kPitchNames);
    // Connections already open keep their pitch, because openConnection copies this value only
    // into a new one.
    if (readNumber(&value) && value >= 0 && value <= 2) mPitch = value;
    printf("Please choose volume[%d]\n", mVolume.load());
    if (readNumber(&value) && value >= 0 && value <= 0x8000) setVolume(value);
}

void TTSSpeaker::Service::menuLogLevel() {
    int value;
    printf("Please set debug level(%d-%d)[%d]:\n", 0, kMaxLogLevel, tts_log_getLevel());
    if (readNumber(&value) && value >= 0 && value <= kMaxLogLevel) tts_log_setLevel(value);
}

void TTSSpeaker::Service::menuMixerDebug(uint32_t id) {
    printf("Mixer dbg cmd: [d]ump start/stop, [l]og level\n");
    char key = readKey();
    unsigned code;
    int value;
    if (key == 'd') {
        code = kMixerDump;
        value = kMixerDumpValue;
    } else if (key == 'l') {
        code = kMixerLogLevel;
        printf("Please set debug level (%d-%d):\n", 0, kMaxLogLevel);
        // An empty line gives the command up, so an unset value is not sent.
        if (!readNumber(&value)) return;
    } else {
        return;
    }
    // Taken only after the last prompt, so clients opening or closing do not wait for someone to
    // type.
    TTSScopedMutex table(&mTableMutex);
    if (Connection* c = findConnection(id)) notifyClient(c, code, value);
}

void TTSSpeaker::Service::dbgmenu() {
    // One past the last slot, so no slot is starred until a connected one is chosen.
    int selected = kSlotCount;
    for (;;) {
        menuStatus(selected);
        char key = readKey();
        if (key >= '0' && key <= '9') {
            int slot = key - '0';
            // Any digit is accepted as input, but one without a connection leaves the earlier
            // selection in place.
            if (slotId(slot))
                selected = slot;
            else
                printf("Session id[%d] is not connected or invalid\n", slot);
            continue;
        }
        if (key == 'g') {
            menuGlobalSetting();
        } else if (key == 'l') {
            menuLogLevel();
        } else if (key == 'd' || key == 's' || key == 'm') {
            // Fetched again for each command, since the selected client may have closed in the
            // meantime, or another may have taken its slot.
            const uint32_t id = slotId(selected);
            if (!id) {
                printf("Please connect to active session!\n");
                continue;
            }
            if (key == 'd')
                menuSession(selected);
            else if (key == 's')
                menuSessionSetting(id);
            else
                menuMixerDebug(id);
        }
    }
}
