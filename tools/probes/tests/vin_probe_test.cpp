// vin_probe on the simulated board: start-up routing, the mode-changed handling every
// event triggers (read back through the board's control channel), exported symbols.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "host_tools.h"
#include "kavo_test_support.h"

using namespace kavo_test;

namespace {

using State = std::map<std::string, long>;

// Turns the "name=value" lines of a state report into a map. The split is at the first '=', so
// "nr=1" becomes state["nr"] == 1, and a line without '=' is skipped. A repeated name keeps its
// last value. std::stol throws when the text after '=' does not begin with a number.
State parseState(const std::string& text) {
    State state;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        size_t eq = line.find('=');
        if (eq != std::string::npos) state[line.substr(0, eq)] = std::stol(line.substr(eq + 1));
    }
    return state;
}

// Tail of the start line that main() prints twice, which is why start() waits for a count of 2.
// The bare carriage return is part of the match.
const char kBanner[] = "ATSC start \r";
// The last line the probe prints while handling an event, so once it shows up the event name and
// the two lines before it are in the output too.
const char kHandled[] = "LINE 138 \n";

// Gives a test its own simulated board: the probe process hosts it, and tvdriver_ctl reaches it
// through a socket in a temporary directory. A test calls start() first, because ctl(), state()
// and set() talk to the running probe.
class VinProbe : public ::testing::Test {
protected:
    // Takes the environment by value so that the socket path can be appended to a private copy.
    // ASSERT_* needs a function returning void, so start() and set() return nothing, while state()
    // has a result to return and uses EXPECT_EQ.
    void start(std::vector<std::string> env = {}) {
        env.push_back("KAVO_TVDRIVER_CONTROL=" + mSocket);
        ProcessOptions options;
        options.env = env;
        mProbe = std::make_unique<Process>(std::vector<std::string>{binPath("vin_probe")}, options);
        ASSERT_TRUE(mProbe->started());
        // Switching to DTV makes the board report the signal it locked onto.
        ASSERT_EQ(mProbe->waitForCount(kBanner, 2, 10s), 2u) << mProbe->output();
        // Without this wait the start-up event could still be in progress when a test takes its
        // first counter reading or changes a field.
        ASSERT_TRUE(mProbe->waitForOutput(kHandled, 10s)) << mProbe->output();
    }

    RunResult ctl(const std::vector<std::string>& args) {
        std::vector<std::string> argv{binPath("tvdriver_ctl"), "-s", mSocket};
        argv.insert(argv.end(), args.begin(), args.end());
        return run(argv, "", 10s);
    }

    // Asks the board anew on each call, so the result is a snapshot. Looking up a name the board
    // did not report with [] adds it with the value 0, so spell a field that is compared with 0
    // with care.
    State state(int window) {
        RunResult r = ctl({"state", std::to_string(window)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return parseState(r.out);
    }

    // Writes to window 0, the window the probe's handling acts on.
    void set(const std::string& field, long value) {
        RunResult r = ctl({"set", "0", field, std::to_string(value)});
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    }

    // The order of these members matters. mSocket is built from mDir, so mDir comes first, and
    // destruction runs backwards: the process object goes before the directory that holds its
    // socket.
    TempDir mDir{"vin_probe"};
    std::string mSocket = mDir.file("board.sock");
    std::unique_ptr<Process> mProbe;
};

TEST_F(VinProbe, StartsOnDtvWithDemuxOnInternalDemodulator) {
    start();
    State s = state(0);
    EXPECT_EQ(s["board.initialised"], 1);
    EXPECT_EQ(s["board.os_type"], 0);  // Linux
    EXPECT_EQ(s["board.external_init"], 1);
    EXPECT_EQ(s["board.callback_registered"], 1);
    EXPECT_EQ(s["source"], 1);  // EN_PLAT_SRCIN_HAL_DTV
    EXPECT_EQ(s["demux0.ts_path"], 0);
    EXPECT_EQ(s["demux0.source_type"], 1);  // inner demodulator
    EXPECT_EQ(s["blue_screen"], 0);         // turned off by the first event's handling
    // Switching to DTV raised one event, and the handling calls PLAT_VIU_SetMode once per event.
    EXPECT_EQ(s["set_mode_count"], 1);
    // Both demultiplexer messages in main() contain "fail", so one search rules out either.
    EXPECT_EQ(mProbe->output().find("fail"), std::string::npos) << mProbe->output();
    EXPECT_NE(mProbe->output().find("VIN_Event ************= EN_PLAT_VIN_EVENT_SIGNAL_DETECTED \n"), std::string::npos);
}

TEST_F(VinProbe, ExportsHostCallbacksTheBoardBinds) {
    start();
    // The board found them by name in the running program...
    State s = state(0);
    // Seven is the number of fpp_audio_ functions the probe defines; adding or removing one
    // changes this count and the list below.
    EXPECT_EQ(s["board.host_audio_callbacks"], 7);
    EXPECT_EQ(s["board.host_handle_message"], 1);
    // ...and they are in its dynamic symbol table under their plain and C++ names.
    RunResult nm = run({hostTool("nm"), "-D", "--defined-only", binPath("vin_probe")});
    ASSERT_EQ(nm.exitCode, 0) << nm.err;
    // nm marks a global function with " T ", and the newline closes the name so that a longer one
    // cannot match. handle_message has C++ linkage, so its parameter types are part of the symbol:
    // 'j' is unsigned int, "21EN_FPP_DECODER_MODE_T" the 21-letter enum name, "Pv" a void pointer.
    for (const char* name : {" T fpp_audio_get_buffer_real_size\n", " T fpp_audio_get_read_buffer_address\n",
                             " T fpp_audio_confirm_data\n", " T fpp_audio_reset_buffer\n", " T fpp_audio_record_init\n",
                             " T fpp_audio_set_record_param\n", " T fpp_audio_record_control\n",
                             " T _Z14handle_messagej21EN_FPP_DECODER_MODE_TPv\n"})
        EXPECT_NE(nm.out.find(name), std::string::npos) << name;
}

// With no demultiplexer on the board both calls in main() fail, yet start() still succeeds because
// main() only prints the failures and goes on to the banner. The event sent at the end shows that
// the callback still works.
TEST_F(VinProbe, DemuxFailuresAreReportedAndDoNotStopIt) {
    start({"KAVO_TVDRIVER_DEMUX_COUNT=0"});
    const std::string out = mProbe->output();
    // Carriage returns alone end these lines.
    EXPECT_NE(out.find(" fpp_demux_get_device_info fail \r"), std::string::npos) << out;
    EXPECT_NE(out.find(" fpp_demux_set_source_type fail \r"), std::string::npos) << out;
    EXPECT_EQ(out.find("\r\n"), std::string::npos) << out;
    // Taken before the event is sent; otherwise the wait would be met by the line left over from
    // start-up.
    size_t mark = mProbe->mark();
    EXPECT_EQ(ctl({"event", "0", "5"}).exitCode, 0);
    EXPECT_TRUE(mProbe->waitForOutput(kHandled, 5s, mark));
}

// One event to inject: the window that reports it, its raw number, and the name the probe should
// print for it.
struct EventCase {
    int window;
    long value;
    const char* name;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EventCase. Without it a failing case is shown as raw bytes.
void PrintTo(const EventCase& c, std::ostream* os) { *os << "window " << c.window << " event " << c.value; }

class VinProbeEvent : public VinProbe, public ::testing::WithParamInterface<EventCase> {};

// Puts window 0 into a state the handling has to undo, injects one event, then checks the printed
// lines and the state read back. The expectations are the same for all cases except the event
// name, since the callback ignores which window and event it was given.
TEST_P(VinProbeEvent, ReappliesModeChangedHandlingToWindowZero) {
    const EventCase& c = GetParam();
    start();
    // Move window 0 away from everything the handling sets.
    for (const char* field : {"mode.u16HStart", "mode.u16VStart", "mode.u16ADCClock", "mode.u8ADCPhase", "overscan.h",
                              "overscan.v", "vep.h_start", "vep.v_start", "scaler.u16Zoom2BottomBarPercent"})
        set(field, 7);
    set("nr", 0);
    set("blue_screen", 1);
    set("scaler.enScalingMode", 2);
    // 3 differs from each value the handling writes to these fields (1250, 2000, 9900 or 12000),
    // so a write that is left out shows in the comparison below.
    for (const char* field :
         {"scaler.u16Zoom1TopBarPercent", "scaler.u16Zoom1BottomBarPercent", "scaler.u16Zoom2TopBarPercent",
          "scaler.u16SubtitleTopBarPercent", "scaler.u16SubtitleBottomBarPercent", "scaler.u16PositionXratio",
          "scaler.u16Br2ratio", "scaler.u16Br3ratio"})
        set(field, 3);
    // The start-up event has already been counted, so the check is for one more than this reading
    // and not for a fixed total.
    const long setModes = state(0)["set_mode_count"];
    const long otherSetModes = state(1)["set_mode_count"];

    size_t mark = mProbe->mark();
    RunResult r = ctl({"event", std::to_string(c.window), std::to_string(c.value)});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    // The answer comes after the callback returned; its output may still be in the pipe.
    ASSERT_TRUE(mProbe->waitForOutput(kHandled, 10s, mark)) << mProbe->output().substr(mark);
    std::string out = mProbe->output().substr(mark);
    // The trailing " \n" makes the match exact: EN_PLAT_VIN_EVENT_MODE_CHANGED is also the
    // beginning of the _SET_SCALING_ONLY, _SET_PQ_ONLY and _SET_3DMODE names.
    EXPECT_NE(out.find(std::string("VIN_Event ************= ") + c.name + " \n"), std::string::npos) << out;
    // These are literals in the probe's printf calls, not real positions, so they stay the same
    // when its code moves.
    for (int line : {136, 137, 138})
        EXPECT_NE(out.find("vin_probe.cpp LINE " + std::to_string(line) + " \n"), std::string::npos) << out;

    State s = state(0);
    EXPECT_EQ(s["set_mode_count"], setModes + 1);
    // Compared with the defaults in the same snapshot, which the set() calls above left alone, so
    // the test does not depend on the board's timing numbers.
    EXPECT_EQ(s["mode.u16HStart"], s["mode.u16HStartDefault"]);
    EXPECT_EQ(s["mode.u16VStart"], s["mode.u16VStartDefault"]);
    EXPECT_EQ(s["mode.u16ADCClock"], s["mode.u16ADCClockDefault"]);
    EXPECT_EQ(s["mode.u8ADCPhase"], s["mode.u8ADCPhaseDefault"]);
    // The probe sets this flag to uWndID == 0, and the handled window is 0 even when window 1
    // reports the event.
    EXPECT_EQ(s["nr"], 1);
    EXPECT_EQ(s["overscan.h"], s["overscan.info_h"]);
    EXPECT_EQ(s["overscan.v"], s["overscan.info_v"]);
    EXPECT_EQ(s["blue_screen"], 0);
    EXPECT_EQ(s["vep.h_start"], 0);
    EXPECT_EQ(s["vep.v_start"], 0);
    // Has to be kept in step with the scaler values in Initial2Default_; mode 0 is how
    // EN_PLAT_VPU_SCALING_MODE_FILL_ALL reads back.
    const std::map<std::string, long> scaler = {{"scaler.enScalingMode", 0},
                                                {"scaler.u16Zoom1TopBarPercent", 1250},
                                                {"scaler.u16Zoom1BottomBarPercent", 1250},
                                                {"scaler.u16Zoom2TopBarPercent", 1250},
                                                {"scaler.u16Zoom2BottomBarPercent", 0},
                                                {"scaler.u16SubtitleTopBarPercent", 1250},
                                                {"scaler.u16SubtitleBottomBarPercent", 1250},
                                                {"scaler.u16PositionXratio", 2000},
                                                {"scaler.u16Br2ratio", 9900},
                                                {"scaler.u16Br3ratio", 12000}};
    for (const auto& field : scaler) EXPECT_EQ(s[field.first], field.second) << field.first;
    // The reporting window is not the one handled.
    EXPECT_EQ(state(1)["set_mode_count"], otherSetModes);
}

// GoogleTest needs unique names made of letters, digits and underscores. {1, 3} gives
// "window1_event3", distinct from "window0_event3"; a negative value would put a '-' into the
// name.
std::string eventCaseName(const ::testing::TestParamInfo<EventCase>& info) {
    return "window" + std::to_string(info.param.window) + "_event" + std::to_string(info.param.value);
}

// Values 0 to 12 cover the probe's name table in order. 13 is the first index past its end and
// 2147483647 the largest value the control channel takes; both must print UNKNOWN. The last case
// reports from window 1.
INSTANTIATE_TEST_SUITE_P(AllEvents, VinProbeEvent,
                         ::testing::Values(EventCase{0, 0, "EN_PLAT_VIN_EVENT_SIGNAL_DETECTED"},
                                           EventCase{0, 1, "EN_PLAT_VIN_EVENT_SIGNAL_DETECT_TIMEOUT"},
                                           EventCase{0, 2, "EN_PLAT_VIN_EVENT_SIGNAL_DETECT_MODECHANGE"},
                                           EventCase{0, 3, "EN_PLAT_VIN_EVENT_SIGNAL_LOST"},
                                           EventCase{0, 4, "EN_PLAT_VIN_EVENT_SIGNAL_OUT_OF_RANGE"},
                                           EventCase{0, 5, "EN_PLAT_VIN_EVENT_MODE_CHANGED"},
                                           EventCase{0, 6, "EN_PLAT_VIN_EVENT_MODE_CHANGED_SET_SCALING_ONLY"},
                                           EventCase{0, 7, "EN_PLAT_VIN_EVENT_MODE_CHANGED_SET_PQ_ONLY"},
                                           EventCase{0, 8, "EN_PLAT_VIN_EVENT_MODE_CHANGED_SET_3DMODE"},
                                           EventCase{0, 9, "EN_PLAT_VIN_EVENT_MODE_SCART_CONNECT_0"},
                                           EventCase{0, 10, "EN_PLAT_VIN_EVENT_MODE_SCART_UNPLUG_0"},
                                           EventCase{0, 11, "EN_PLAT_VIN_EVENT_UPDATE_SCALER"},
                                           EventCase{0, 12, "EN_PLAT_VIN_EVENT_BUILD_MODEINFO_STAGE"},
                                           EventCase{0, 13, "UNKNOWN"}, EventCase{0, 2147483647, "UNKNOWN"},
                                           EventCase{1, 3, "EN_PLAT_VIN_EVENT_SIGNAL_LOST"}),
                         eventCaseName);

// Arguments for tvdriver_ctl after the socket option, the exit code, and a piece of text the
// answer must contain.
struct ControlCase {
    std::vector<std::string> args;
    int exitCode;
    const char* answer;
};

void PrintTo(const ControlCase& c, std::ostream* os) {
    for (const std::string& arg : c.args) *os << arg << ' ';
}

class BoardControl : public VinProbe, public ::testing::WithParamInterface<ControlCase> {};

// Searches standard output and standard error together, so a case need not say which one carries
// the answer. The final check makes sure the bad command did not end the probe.
TEST_P(BoardControl, RejectsBadCommandsClearly) {
    start();
    RunResult r = ctl(GetParam().args);
    EXPECT_EQ(r.exitCode, GetParam().exitCode);
    EXPECT_NE((r.out + r.err).find(GetParam().answer), std::string::npos) << r.out << r.err;
    EXPECT_TRUE(mProbe->running());
}

// The cases sit just outside what is accepted: window 2 where 0 and 1 exist, -1 below the range, 2
// for a 0-to-1 field. "help" is the exception and succeeds with 0.
INSTANTIATE_TEST_SUITE_P(
    Errors, BoardControl,
    ::testing::Values(ControlCase{{"event", "2", "5"}, 1, "error: no window \"2\""},
                      ControlCase{{"event", "0", "-1"}, 1, "is not a number from 0 to 2147483647"},
                      ControlCase{{"event", "0", "x"}, 1, "is not a number"},
                      ControlCase{{"set", "0", "nosuch", "1"}, 1, "unknown field \"nosuch\""},
                      ControlCase{{"set", "0", "blue_screen", "2"}, 1, "blue_screen takes a number from 0 to 1"},
                      ControlCase{{"reboot"}, 1, "error: bad command"},
                      ControlCase{{"help"}, 0, "event <window> <value>"}),
    [](const ::testing::TestParamInfo<ControlCase>& info) { return "case" + std::to_string(info.index); });

// Uses no fixture, so no probe is started and nothing listens on the socket path. Exit code 2 sets
// this apart from the 1 of a rejected command.
TEST(BoardControlChannel, MissingBoardIsReported) {
    TempDir dir("vin_probe");
    RunResult r = run({binPath("tvdriver_ctl"), "-s", dir.file("none.sock"), "state", "0"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("board not reachable"), std::string::npos) << r.err;
}

}  // namespace
