/*
 * Supplies the time base and the channel file path that the simulation runs on. Time comes from
 * the simulated clock when that is chosen, otherwise from the steady clock divided by the scale.
 * The scale is read once and kept, while the path is looked up on each call so that a load picks
 * up the stream the modulator airs at that moment.
 */
#include "sim_settings.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "sim_clock.h"
#include "sim_modulator.h"

#ifndef ATSC_SIM_DEFAULT_DB
#define ATSC_SIM_DEFAULT_DB "channels.conf"
#endif

namespace {

double read_scale() {
    const char* text = getenv("ATSC_SIM_TIME_SCALE");
    if (text == nullptr || *text == '\0') return 1.0;
    char* end = nullptr;
    double value = strtod(text, &end);
    // The negated range test also refuses "nan", which strtod accepts and which fails every
    // comparison.
    if (end == text || *end != '\0' || !(value >= 0.00001 && value <= 100.0)) {
        fprintf(stderr,
                "atsc-sim: ATSC_SIM_TIME_SCALE=\"%s\" is not a number from 0.00001 to 100; "
                "running in real time\n",
                text);
        return 1.0;
    }
    return value;
}

const std::chrono::steady_clock::time_point g_epoch = std::chrono::steady_clock::now();

}  // namespace

double sim_time_scale() {
    static const double scale = read_scale();
    return scale;
}

std::string sim_channel_db_path() {
    std::string aired = sim_modulator_stream();  // a followed modulator's stream is the broadcast
    if (!aired.empty()) return aired;
    const char* path = getenv("ATSC_SIM_CHANNEL_DB");
    return (path != nullptr && *path != '\0') ? path : ATSC_SIM_DEFAULT_DB;
}

uint64_t sim_now_ms() {
    if (sim_clock_simulated()) return sim_clock_now_ms();
    double real_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_epoch).count();
    // At scale 0.001, 500 real milliseconds are 500000 middleware milliseconds.
    return static_cast<uint64_t>(real_ms / sim_time_scale());
}

void sim_sleep_ms(uint64_t ms) {
    if (sim_clock_simulated()) {
        sim_clock_wait_until(sim_clock_now_ms() + ms);
        return;
    }
    double real_ns = static_cast<double>(ms) * sim_time_scale() * 1e6;
    struct timespec left;
    left.tv_sec = static_cast<time_t>(real_ns / 1e9);
    left.tv_nsec = static_cast<long>(real_ns - static_cast<double>(left.tv_sec) * 1e9);
    // An interrupted nanosleep stores the remaining time in left, so the loop resumes the wait
    // instead of restarting it.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {}
}
