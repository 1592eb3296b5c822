// The framework and channel navigation suites through the real adk_autotest on the
// simulated clock: the shipped files, each command's pass, fail and "records nothing"
// paths, EAS end to end, the modulator datagram and repeatable runs.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "adk_session.h"

using adk_test::objectiveResults;
using adk_test::runSession;
using kavo_test::countOccurrences;
using kavo_test::TempDir;

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// Both shipped files run in one session, so the alerts of eas_config follow whatever channel_nav
// left behind. The console is checked first for counts and texts, then the whole session is run
// again and must match byte for byte.
TEST(AdkFramework, ShippedFilesPassAndFailAsTheirObjectivesSayAndRepeatExactly) {
    TempDir dir("adk");
    adk_test::copyShippedConfig(dir, "channel_nav");
    adk_test::copyShippedConfig(dir, "eas_config");
    // Answer 2 runs channel_nav and 6 runs eas_config, then 99 leaves the menu and 0 declines
    // another cycle.
    const std::string input = "2\n6\n99\n0\n";
    auto s = runSession(dir, input, {}, true);  // the file waits over half an hour of middleware time
    ASSERT_EQ(s.run.exitCode, 0) << s.run.out;
    const std::string& out = s.run.out;

    // The helper returns a description of the first disagreement it has to report, so an empty
    // string is the passing value.
    EXPECT_EQ(adk_test::shippedResultsMismatch(s, 36), "") << s.report;

    // The second service update wait polls 21 times and fails; the first needed none.
    EXPECT_EQ(countOccurrences(out, "Test: Waiting for the Service update.\n"), 21u);
    EXPECT_EQ(countOccurrences(out, "Test: Service Update Received \n"), 1u);
    EXPECT_EQ(countOccurrences(out, "Test: Waiting for the Parental update.\n"), 21u);
    EXPECT_NE(out.find("Test: RRT Update Received \n"), std::string::npos);
    // Events of the simulated broadcast reach the recorder.
    for (const char* event : {"CALLBACK -  TUNER_LOCKING_PROGRESS", "CALLBACK  CURRENT_CHANNEL_PLAY_SUCCESS",
                              "CALLBACK -  CURRENT_CHANNEL_PLAY_FAILURE", "CALLBACK  -  EVENT_TRANSITION",
                              "CALLBACK -  EPG_UPDAT", "CALLBACK - EPG_COMPLETE_CALLBACK", "CALLBACK -  RRT_UPDATE",
                              "CALLBACK - SERVICE_UPDATED", "CALLBACK -  TUNER_UNLOCKED"})
        EXPECT_NE(out.find(event), std::string::npos) << event;
    // EAS end to end: the details channel plays with the alert text, then the original again.
    // Alerts at 9-1 (text), 7-1 (text, non-blocking), 9-1 (no text); 99-1 is not carried.
    EXPECT_EQ(countOccurrences(out, "\t\tFRAMWORK CALL BACK EAS_START_BLOCKING \n"), 2u);
    EXPECT_EQ(countOccurrences(out, "\t\tFRAMWORK CALL BACK EAS_START_NON_BLOCKING \n"), 1u);
    EXPECT_EQ(countOccurrences(out, "\t EAS STRING TO BE PRINTED IN APP  = AFW EAS TESTING IN PROGRESS\n"), 2u);
    // Two blocking starts and one non-blocking start must give three stops: every alert that began
    // also ended, and the alert for 99-1 adds neither a start nor a stop.
    EXPECT_EQ(countOccurrences(out, "\t\tFRAMWRK CALL BACK FOR EAS STOP EVENT \n"), 3u);
    EXPECT_NE(out.find("EAS Event no  = 2 \n"), std::string::npos);
    // Channel changes report the service now on air.
    EXPECT_NE(out.find("Major Number = 9     Minor Number = 1    Service Name = Metro Nine , Event Ratind = TV-14"),
              std::string::npos);
    EXPECT_NE(out.find("\n**************  Channel Change PASS ******************** \n"), std::string::npos);
    EXPECT_NE(out.find("Channel Changed Failed \n"), std::string::npos);
    EXPECT_NE(out.find("Current Channel played is Analog \n"), std::string::npos);
    EXPECT_NE(out.find("Test: Audio Language Returned = 1 \n"), std::string::npos);
    EXPECT_NE(out.find("==================== AIFW_change_audio PASS ==================== \n"), std::string::npos);
    EXPECT_EQ(countOccurrences(out, "AIFW_channel_change PASS \n"), 18u);  // nine services, twice
    EXPECT_EQ(countOccurrences(out, "------------ Channel up Sucess -------------- \n"), 5u);

    // The same input gives the same console and report, byte for byte, whatever the load.
    for (int run = 0; run < 2; ++run) {
        // The reruns use the same directory on purpose of the comparison: files left by the
        // earlier session must not leak into the new report, which would differ if old rows were
        // kept.
        auto again = runSession(dir, input, {}, true);
        ASSERT_EQ(again.run.exitCode, 0);
        EXPECT_EQ(again.run.out, out);
        EXPECT_EQ(again.report, s.report);
    }
}

// One row of the table below. Each row gets its own directory and session, so rows can't influence
// one another and may be reordered freely.
struct CommandCase {
    // Also becomes the GoogleTest parameter name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    std::string commands;  // one objective's command lines
    // A bare name makes that middleware call fail, name@n does so at the nth call, and name=value
    // makes the call return that code. An empty string injects nothing.
    std::string faults;    // ATSC_SIM_FAULTS
    std::string result;    // "PASS", "FAIL" or "" (records nothing)
    std::vector<std::string> console;
    // Defaults to empty so that a row which forbids no text can stop after its console list.
    std::vector<std::string> absent = {};
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CommandCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class AdkFrameworkCommand : public ::testing::TestWithParam<CommandCase> {};

// The broadcast renames a service half a minute after the start and removes one later.
const std::string kScriptedChanges =
    "at 01:58:30 rename db=2 major=13 minor=1 name=\"Sports 13 Live\"\n"
    "at 02:30:00 remove db=3 major=103 minor=1\n";

// The row's commands become the single objective of a channel_nav file, which menu answer 2 then
// runs. The scripted broadcast changes are given to every row, but they matter only to commands
// that wait for an update or let the simulated clock run far enough.
TEST_P(AdkFrameworkCommand, Records) {
    TempDir dir("adk");
    auto s = adk_test::runObjective(dir, "channel_nav", "2", GetParam().commands, GetParam().faults, kScriptedChanges);
    ASSERT_EQ(s.run.exitCode, 0) << s.run.out;
    // Comparing with a whole one-row list checks three things at once: exactly one objective was
    // reported, it is named "case", and it has the expected result. An objective that records
    // nothing still has its row, with an empty result.
    EXPECT_EQ(objectiveResults(s.report), (Rows{{"case", GetParam().result}})) << s.run.out;
    EXPECT_EQ(adk_test::consoleMismatch(s.run.out, GetParam().console, GetParam().absent), "") << s.run.out;
}

// Kept as a std::string so that a row can append a literal with +. Some rows require this banner
// and others forbid it, so it must match the program's text exactly, including the newlines.
const std::string kUpDone = "\n========================= CHANNEL UP SUCCESFULL =========================\n";
// This command records a pass of its own, and PASS is what both navigation rows expect. In those
// rows the console texts, not the result, show what the navigation command did.
const std::string kList = "list_first_n_service AIIN_DB_NO_3 AISRV_FAV_GROUP_ALL 0 0 0 10 10\n";
// Ends in a space because rows append the major and minor number: kTo + "65 2\n" asks for channel
// 65-2.
const std::string kTo = "AICN_MAJ_MIN AICN_NORMAL_CHANNEL_CHANGE AISRV_FAV_GROUP_ALL ATSC_INPUT ";

// Two rows depend on numbers. ChannelUpThreeTimes arms a fault for the fourth AIFW_chan_up, so
// channel_up 3 passes only if it makes no extra call. ScriptedRemovalPrintsNothingOfItsOwn sleeps
// 2400 seconds, 40 minutes from a start at 01:58:00, which takes the clock past the removal at
// 02:30:00 before the update is checked.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdkFrameworkCommand,
    ::testing::Values(
        CommandCase{"ChannelUpZeroTimes",
                    "channel_up 0\n",
                    "",
                    "",
                    {"No of Times the Channel Change would be Done = 0 \n"},
                    {kUpDone}},
        CommandCase{"ChannelUpThreeTimes",
                    "channel_up 3\n",
                    "AIFW_chan_up@4",
                    "PASS",
                    {kUpDone + "Major and Minor number after Channel Up \n"},
                    {"Channel up Failed"}},
        CommandCase{"LockedCodeCountsAsPass",
                    "channel_up 1\n",
                    "AIFW_chan_up=0x20100",
                    "PASS",
                    {"\n=========================  CHANNEL LOCKED ========================= \n"},
                    {kUpDone}},
        CommandCase{"OtherCodeRecordsNothing", "channel_up 1\n", "AIFW_chan_up=0x20004", "", {}, {kUpDone}},
        CommandCase{
            "ChannelDownFails",
            "channel_down 2\n",
            "AIFW_chan_down@2",
            "FAIL",
            {"CHANNEL DOWN SUCCESFULL", "\n ====================== Channel Down Failed ======================\n "}},
        CommandCase{"NavigationUpWithOtherCodePrintsTheTitleOnly",
                    kList + "channel_up_channelNavcomp\n",
                    "ACCN_chan_up=0x20004",
                    "PASS",
                    {"*******************  Channel Up - Channel Navigation Comp ********************\n "},
                    {"CHANNEL UP SUCCESFULL", "Channel up Failed", "nMajor Number ="}},
        CommandCase{"NavigationDownFails",
                    "channel_down_channelnavcomp\n" + kList,
                    "ACCN_chan_down",
                    "PASS",
                    {"\n **********************Channel up Failed<<<<<<<<<<<<<<<<<<<<<<<<<<<\n "}},
        CommandCase{"ScriptedRenameIsAServiceUpdate",
                    "validate_service_update\nvalidate_service_update\n",
                    "",
                    "FAIL",
                    {"Test: Waiting for the Service update.\n", "Test: Service Update Received \n",
                     "Test: No Update Received \n"}},
        CommandCase{"ScriptedRemovalPrintsNothingOfItsOwn",
                    "test_sleep 2400\nvalidate_service_update\n",
                    "",
                    "PASS",
                    {"Test Resuming \n"},
                    {"Test: Waiting for the Service update."}},
        CommandCase{
            "DataServiceFailsToPlay",
            "direct_channel_change " + kTo + "65 2\n",
            "",
            "FAIL",
            {"Channel Changed Failed \n", "CALLBACK -  CURRENT_CHANNEL_PLAY_FAILURE ======================= \n\n\n"}},
        CommandCase{"DirectChangeWithTheWrongChannelPlaying",
                    "channel_change " + kTo + "9 1\nget_current_channel_info\n",
                    "AIFW_channel_change=0x1000",
                    "PASS",
                    {"=========================  TUNE REQUIRED ========================= \n",
                     "\n**************  Channel Change FAIL - Wrong Channel Played ******************** \n"}},
        CommandCase{"AlertWithoutTextStillInjects",
                    "eas_forced 5 1 7 1 0 3\neas_return\n",
                    "",
                    "FAIL",
                    {"\t\tFRAMWORK CALL BACK EAS_START_NON_BLOCKING \n", "\t\tFRAMWRK CALL BACK FOR EAS STOP EVENT \n"},
                    {"EAS STRING TO BE PRINTED"}},
        CommandCase{"PowerOffTwice", "poweroff\npoweroff\n", "", "FAIL", {"Power Off PASS \n", "Power Off FAIL \n"}},
        CommandCase{"TunerModeChangeRefused",
                    "change_tuner_mode CABLE_INPUT\n",
                    "AIFW_handle_tuner_mode_change",
                    "FAIL",
                    {"Tuner Mode Change FAIL \n"}},
        CommandCase{"ChangeAllWithoutServices",
                    "direct_channel_change_all ATSC_INPUT AISRV_FAV_GROUP_4\n",
                    "",
                    "FAIL",
                    {" TEST : No Service in the Data Base, retunring \n"}}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// A private loopback address for this process, so parallel runs never share a port.
std::string privateLoopback() {
    unsigned pid = static_cast<unsigned>(getpid());
    return "127." + std::to_string(1 + pid % 250) + "." + std::to_string((pid / 250) % 250) + ".7";
}

TEST(AdkFrameworkStream, ChangeStreamSendsTheNameInOneDatagramToPort5000) {
    std::string address = privateLoopback();
    // SOCK_CLOEXEC keeps the receiving socket out of the program that the session starts.
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(5000);
    ASSERT_EQ(inet_pton(AF_INET, address.c_str(), &local.sin_addr), 1);
    // The socket is bound before the session starts, so the datagram waits in its queue until the
    // program has ended. Binding to the one address rather than to all of them lets other test
    // processes use port 5000 on theirs.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0) << address;

    TempDir dir("adk");
    // Answer 98 enters single-function mode, the first 99 leaves it, the second 99 leaves the menu
    // and 0 ends the program.
    auto s = runSession(dir, "98\nchange_stream Stream_P35\n99\n99\n0\n", {"ADK_MODULATOR_ADDRESS=" + address});
    ASSERT_EQ(s.run.exitCode, 0) << s.run.out;
    EXPECT_NE(s.run.out.find("Stream Name Passed = Stream_P35 \nSending Message to te Server \n"), std::string::npos);
    EXPECT_NE(s.run.out.find("---------- Stream Changed in the Modulator -------------- \n"), std::string::npos);
    // Larger than the ten bytes expected, because recv cuts a datagram to the buffer size and a
    // longer message would otherwise look correct.
    char buffer[64];
    // The session is over by now, so anything sent is already queued. MSG_DONTWAIT turns a missing
    // datagram into a failure instead of a hang.
    ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    ASSERT_EQ(n, 10);  // the name's bytes, no NUL
    // The length is passed explicitly because the received bytes have no terminator.
    EXPECT_EQ(std::string(buffer, 10), "Stream_P35");
    EXPECT_LT(recv(fd, buffer, sizeof buffer, MSG_DONTWAIT), 0);  // one datagram only
    close(fd);
}

// Same input as the datagram test, with an address that inet_aton must refuse: 300 doesn't fit in
// one byte and x is no number.
TEST(AdkFrameworkStream, UnparsableModulatorAddressEndsTheProgram) {
    TempDir dir("adk");
    auto s = runSession(dir, "98\nchange_stream Stream_P35\n99\n99\n0\n", {"ADK_MODULATOR_ADDRESS=300.1.2.x"});
    // Only the low eight bits of an exit status reach the parent, so -1 arrives as 255.
    EXPECT_EQ(s.run.exitCode, 255) << s.run.out;  // exit(-1)
    EXPECT_NE(s.run.out.find("inet_aton: "), std::string::npos) << s.run.out;
}

}  // namespace
