// One client of the stress test: under its own process name it opens a connection through the
// client library, speaks, pauses and flushes at random, checks that every request is answered,
// and closes, over and over until its time is up (or until the test kills it).
//   speech_stress_client NAME SEED SECONDS
// Prints "round ok" per finished round and "MISSING ..." when an answer did not come.
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <string>

#include "qtts_client.h"

namespace {

std::mutex gMutex;
std::condition_variable gCond;
std::map<unsigned, int> gSaid;     // mid -> said count
std::map<unsigned, int> gStopped;  // mid -> stopped count

int onNotification(void*, unsigned type, int value) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (type == QTTS_NOTE_SAID) gSaid[static_cast<unsigned>(value)]++;
    if (type == QTTS_NOTE_STOPPED) gStopped[static_cast<unsigned>(value)]++;
    gCond.notify_all();
    return 0;
}

const char* const kTexts[] = {"One.", "Two words.", "A short sentence to speak.",
                              "The quick brown fox jumps over the lazy dog."};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: %s NAME SEED SECONDS\n", argv[0]);
        return 2;
    }
    prctl(PR_SET_NAME, argv[1]);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    std::mt19937 random(static_cast<unsigned>(atoi(argv[2])));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(atoi(argv[3]));
    unsigned mid = 0;
    qtts_params params{nullptr, onNotification};
    while (std::chrono::steady_clock::now() < end) {
        qtts_handle handle = qtts_create(&params);
        if (!handle) {
            usleep(20 * 1000);  // all slots taken for now
            continue;
        }
        std::vector<unsigned> spoken, flushes;
        int requests = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < requests; ++i) {
            qtts_sentence s{};
            s.mid = ++mid;
            unsigned pick = random() % 10;
            if (pick < 6) {
                s.type = QTTS_SAY_SPEAK;
                s.text = kTexts[random() % 4];
                spoken.push_back(s.mid);
            } else if (pick < 8) {
                s.type = QTTS_SAY_SILENCE;
                s.ms = random() % 200;
                spoken.push_back(s.mid);
            } else {
                s.type = QTTS_SAY_FLUSH;
                flushes.push_back(s.mid);
            }
            qtts_say(handle, &s);
        }
        // Half of the rounds close at once, dropping their work; the others wait for every
        // answer first.
        bool wait = random() % 2;
        if (wait) {
            std::unique_lock<std::mutex> lock(gMutex);
            bool done = gCond.wait_for(lock, std::chrono::seconds(20), [&] {
                for (unsigned m : spoken)
                    if (gSaid[m] == 0) return false;
                for (unsigned m : flushes)
                    if (gStopped[m] == 0) return false;
                return true;
            });
            if (!done) {
                printf("MISSING answers in round ending with mid %u\n", mid);
                return 1;
            }
        }
        qtts_destroy(handle);
        printf("round ok %u\n", mid);
    }
    return 0;
}
