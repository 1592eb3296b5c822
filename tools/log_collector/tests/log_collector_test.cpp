// log_collector as the TV meets it: the real program in a private root with fake outside
// programs, sticks appearing, changing and disappearing under /mnt/usb.
#include <gtest/gtest.h>

#include <time.h>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <regex>

#include <filesystem>

#include "log_scene.h"

using namespace kavo_test;
using namespace log_test;
using namespace std::chrono_literals;

namespace {

const auto kPass = 8s;  // generous bound for one 3 s pass and its commands

// Calls of the logcat fake that started a collector (those that name an output file).
std::vector<Call> logcatRuns(const LogScene& scene) {
    std::vector<Call> runs;
    for (const auto& c : scene.calls("logcat")) {
        if (std::find(c.begin(), c.end(), "-f") != c.end()) runs.push_back(c);
    }
    return runs;
}

// The log file of that index and kind, once its collector has made it ("" after kPass).
std::string waitLogFile(const LogScene& scene, const std::string& dir, int index, bool kmsg) {
    std::string name;
    waitFor([&] { return !(name = findLogFile(scene, dir, index, kmsg)).empty(); }, kPass);
    return name;
}

size_t countCalls(const LogScene& scene, const Call& expected) {
    const auto all = scene.calls(expected[0]);
    return std::count(all.begin(), all.end(), expected);
}

std::string littleEndian(uint32_t v) {
    return std::string{char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char((v >> 24) & 0xff)};
}

}  // namespace

TEST(LogCollectorCli, HelpPrintsUsageAndExits) {
    RunResult r = run({binPath("log_collector"), "--help"}, "", 10s);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "Usage: " + binPath("log_collector") +
                         " [options] [filterspecs]\n"
                         "options include:\n"
                         " -k    whether the platform support loging kernel message\n"
                         " -D    whether kavotvservice should set driver log path to driver by using zarniki\n"
                         " -t \t<module-names>    modules set to be trace level, separate by '/'\n"
                         " -d \t<module-names>    modules set to be debug level, separate by '/'\n"
                         " -i \t<module-names>    modules set to be info level, separate by '/'\n\n");
}

// A prepared stick from insertion to pull-out on an Android platform with the default
// level mode: detection, the marker's options every pass, the stop protocol and the
// collection that follows it, a stick change and the pull-out.
TEST(LogCollectorLoop, StickLifecycleStopChangeAndPullOut) {
    TempDir host("logcol_host");
    std::string whitelistExe = host.file("voziriruduruz");
    std::filesystem::copy_file(binPath("log_fake_tool"), whitelistExe);
    Process whitelisted({whitelistExe});

    LogScene scene;
    scene.seedStandardFakes();
    scene.seedFile("system/bin/sh", "");  // marks an Android platform
    scene.seedFile("userdata/runingtime.bin", littleEndian(31536000 + 2592000 + 86400 + 3600 + 60 + 1));
    scene.seedFile("mnt/usb/nomark/kavolog/kavolog_0001_20200101_1200.txt", "old\n");
    scene.seedFile("mnt/usb/A/kavolog.txt", "");
    scene.seedFile("mnt/usb/A/kavolog/kavolog_0003_20200101_1200.txt", "old\n");
    scene.seedFile("mnt/usb/A/kavolog/kavolog_0003_20200101_1200_kmsg.txt", "old\n");
    scene.seedFile("mnt/usb/A/kavolog/stoped", "");
    scene.seedFile("mnt/usb/A/kavolog/old.runtime", "");
    scene.seedFile("mnt/usb_next/B/kavolog.txt", "");
    scene.seedFile("mnt/usb_next/B/kavolog/kavolog_10000_20200101_1200.txt", "old\n");
    SceneOptions options;
    options.args = {"-u", "-G", "-s", "cmd:F", "-t", "m1  m2", "-i", "x/y"};
    options.proc = "real";
    scene.start(options);

    // Insertion: index 4 after the stick's index 3, the empty marker clears "-s cmd:F".
    size_t at = scene.waitOutput("current_cat_kmsg_pid", kPass);
    ASSERT_NE(at, std::string::npos) << scene.process().output();
    std::string out = scene.process().output();
    EXPECT_NE(out.find("{LOGOUT:00534} <INF> log_set_logcat_cmd_str : logcat_cmd_str = /tvos/bin/logcat\n"),
              std::string::npos);
    EXPECT_NE(out.find("{LOGOUT:00548} <INF> log_set_zarniki_cmd_str : zarniki_cmd_str = /tvos/bin/zarniki\n"),
              std::string::npos);
    EXPECT_NE(
        out.find("{LOGOUT:00519} <INF> log_get_netinfo_tool_path : netinfo_tool_path = /midbase/base/netinfocap\n"),
        std::string::npos);
    EXPECT_EQ(scene.count("{LOGOUT:01456} <INF> main : detect an usb device\n"), 1u);
    const std::string dirA = "mnt/usb/A/kavolog/";
    std::string log4 = waitLogFile(scene, dirA, 4, false);
    ASSERT_FALSE(log4.empty());
    EXPECT_FALSE(waitLogFile(scene, dirA, 4, true).empty());
    // The fakes record their calls as they start, so wait for them.
    ASSERT_TRUE(waitFor([&] { return logcatRuns(scene).size() == 1; }, kPass));
    ASSERT_TRUE(scene.waitCalls("netinfocap", 1, kPass));
    EXPECT_EQ(logcatRuns(scene)[0], Call({"logcat", "-v", "threadtime", "-f", "/" + dirA + log4}));
    std::string whitelist = "0/" + std::to_string(whitelisted.pid());
    auto logcatCalls = scene.calls("logcat");  // without the buffer setting, which runs detached
    logcatCalls.erase(std::remove(logcatCalls.begin(), logcatCalls.end(), Call({"logcat", "-G", "5M"})),
                      logcatCalls.end());
    auto pos = std::find(logcatCalls.begin(), logcatCalls.end(), Call({"logcat", "-P", whitelist}));
    EXPECT_TRUE(pos != logcatCalls.end() && *(pos + 1) == logcatRuns(scene)[0]);
    EXPECT_TRUE(scene.waitCalls("logcat", 3, kPass));  // -G runs detached
    EXPECT_EQ(countCalls(scene, {"logcat", "-G", "5M"}), 1u);
    EXPECT_EQ(scene.calls("zarniki"), std::vector<Call>({{"zarniki", "log.debug.all"},
                                                         {"zarniki", "log.trace.m1"},
                                                         {"zarniki", "log.trace."},
                                                         {"zarniki", "log.trace.m2"},
                                                         {"zarniki", "log.info.x/y"}}));
    EXPECT_EQ(scene.calls("netinfocap"), std::vector<Call>({{"netinfocap", "-u", "/mnt/usb/A/", "-a", "-C"}}));
    EXPECT_TRUE(waitFor(
        [&] {
            return readFile(scene.path(dirA + waitLogFile(scene, dirA, 4, true))).find("fake kernel") !=
                   std::string::npos;
        },
        kPass));
    EXPECT_TRUE(waitFor([&] { return scene.exists(dirA + "1Y_1M_1D_1H_1m_1S.runtime"); }, kPass));
    EXPECT_FALSE(scene.exists(dirA + "old.runtime"));
    EXPECT_FALSE(scene.exists(dirA + "stoped"));
    EXPECT_EQ(listDir(scene.path("mnt/usb/nomark/kavolog")).size(), 1u);
    EXPECT_TRUE(waitFor([&] { return fileSize(scene.path(dirA + log4)) > 0; }, kPass));

    // Stop request: collectors gone and reaped, "stop" becomes "stoped", levels back to info.
    scene.write("mnt/usb/A/kavolog.txt", "-s tag:W\n");
    // A link named "stoped" pointing out of the stick must not carry "stop" away with it.
    ASSERT_EQ(symlink("/tmp", scene.path(dirA + "stoped").c_str()), 0);
    scene.write(dirA + "stop", "");
    at = scene.waitOutput("{LOGOUT:01087} <INF> log_finish_current_job : changed file name from stop to stoped\n",
                          2 * kPass, at);
    ASSERT_NE(at, std::string::npos);
    struct stat st;
    EXPECT_TRUE(lstat(scene.path(dirA + "stoped").c_str(), &st) == 0 && S_ISREG(st.st_mode));
    EXPECT_FALSE(scene.exists(dirA + "stop"));
    EXPECT_FALSE(scene.exists("tmp/stop"));
    EXPECT_TRUE(waitFor([&] { return scene.children(false).empty(); }, kPass));  // sync included
    EXPECT_EQ(countCalls(scene, {"logcat", "-P", "~!"}), 1u);
    EXPECT_EQ(scene.calls("zarniki").back(), Call({"zarniki", "log.info.all"}));

    // About ten seconds later a new collection on the same stick, next index, new filter.
    at = scene.waitOutput("{LOGOUT:01456}", 10s + 2 * kPass, at);
    ASSERT_NE(at, std::string::npos);
    ASSERT_TRUE(waitFor([&] { return logcatRuns(scene).size() == 2; }, kPass));
    std::string log5 = waitLogFile(scene, dirA, 5, false);
    ASSERT_FALSE(log5.empty());
    EXPECT_EQ(logcatRuns(scene)[1], Call({"logcat", "-v", "threadtime", "-f", "/" + dirA + log5, "-s", "tag:W"}));
    EXPECT_TRUE(waitFor([&] { return !scene.exists(dirA + "stoped"); }, kPass));
    EXPECT_TRUE(waitFor([&] { return countCalls(scene, {"logcat", "-G", "5M"}) == 2; }, kPass));
    EXPECT_EQ(countCalls(scene, {"zarniki", "log.debug.all"}), 2u);

    // Stick change between two passes: B's index continues after 10000; no buffer change.
    scene.exchange("mnt/usb", "mnt/usb_next");
    at = scene.waitOutput("{LOGOUT:01371} <INF> main : change an usb device\n", 2 * kPass, at);
    ASSERT_NE(at, std::string::npos);
    ASSERT_TRUE(waitFor([&] { return logcatRuns(scene).size() == 3; }, kPass));
    ASSERT_TRUE(scene.waitCalls("netinfocap", 3, kPass));
    std::string log10001 = waitLogFile(scene, "mnt/usb/B/kavolog/", 10001, false);
    ASSERT_FALSE(log10001.empty());
    EXPECT_EQ(logcatRuns(scene)[2], Call({"logcat", "-v", "threadtime", "-f", "/mnt/usb/B/kavolog/" + log10001}));
    EXPECT_EQ(scene.calls("netinfocap").back(), Call({"netinfocap", "-u", "/mnt/usb/B/", "-a", "-C"}));
    EXPECT_EQ(scene.count("{LOGOUT:01346}"), 0u);
    EXPECT_EQ(scene.count("{LOGOUT:01456}"), 2u);
    EXPECT_EQ(countCalls(scene, {"logcat", "-G", "5M"}), 2u);
    EXPECT_EQ(countCalls(scene, {"zarniki", "log.debug.all"}), 3u);
    EXPECT_EQ(countCalls(scene, {"zarniki", "log.info.all"}), 1u);
    // The new logcat, netinfocap and dmesg; the old ones were reaped.
    EXPECT_TRUE(waitFor([&] { return scene.children(false).size() == 3; }, kPass));
    EXPECT_LE(scene.children(true).size(), 1u);  // dmesg ends by itself

    // Pull-out.
    ASSERT_EQ(rename(scene.path("mnt/usb/B").c_str(), scene.path("mnt/usb_next/B").c_str()), 0);
    at = scene.waitOutput("{LOGOUT:01346} <INF> main : detect pull out usb\n", 2 * kPass, at);
    ASSERT_NE(at, std::string::npos);
    EXPECT_TRUE(waitFor(
        [&] {
            return countCalls(scene, {"logcat", "-P", "~!"}) == 2 &&
                   countCalls(scene, {"zarniki", "log.info.all"}) == 2 && scene.children(false).empty();
        },
        kPass));
}

// Options the program cannot use: getopt's diagnostic and message 872, then it runs on.
TEST(LogCollectorCli, BadOptionsAreReportedAndParsingGoesOn) {
    LogScene scene;
    SceneOptions options;
    options.args = {"-x", "word", "-u", "-t"};
    scene.start(options);
    EXPECT_NE(scene.waitOutput("{LOGOUT:00872} <ERR> invalid PARAM : ? \n", kPass), std::string::npos);
    EXPECT_TRUE(waitFor([&] { return scene.count("{LOGOUT:00872}") == 2; }, kPass));
    EXPECT_TRUE(scene.process().waitForError("invalid option -- 'x'", kPass));
    EXPECT_TRUE(scene.process().waitForError("option requires an argument -- 't'", kPass));
    EXPECT_TRUE(scene.process().running());
}

// A marker that passes the readability test (made with the real user, root) but cannot be
// opened (with the effective user, nobody).
TEST(LogCollectorCli, UnopenableMarkerGives889) {
    LogScene scene;
    scene.seedStandardFakes();
    scene.seedFile("mnt/usb/A/kavolog.txt", "-s tag:W\n", 0600);
    SceneOptions options;
    options.args = {"-u"};
    options.euid = 65534;
    scene.start(options);
    EXPECT_NE(scene.waitOutput("{LOGOUT:00889} <ERR> Open Falied!\n", kPass), std::string::npos)
        << scene.process().output() << scene.process().errorOutput();
    EXPECT_TRUE(scene.process().running());
}

// An ext4 stick mounts under its 36-character UUID: it is collected on like any other. A
// name so long that the stick's log file paths would not fit is skipped, with a message.
TEST(LogCollectorLoop, StickNamedByItsUuidIsCollected) {
    const std::string uuid = "0f3c2a9e-6b1d-4c7a-9e52-8d4b7f1a2c3e";
    const std::string tooLong(80, 'L');
    LogScene scene;
    scene.seedStandardFakes();
    scene.seedFile("mnt/usb/" + tooLong + "/kavolog.txt", "");
    scene.seedFile("mnt/media_rw/" + uuid + "/kavolog.txt", "");
    SceneOptions options;
    options.args = {"-u"};
    scene.start(options);
    ASSERT_NE(scene.waitOutput("{LOGOUT:01456}", kPass), std::string::npos) << scene.process().output();
    std::string dir = "mnt/media_rw/" + uuid + "/kavolog/";
    std::string kmsg = waitLogFile(scene, dir, 1, true);
    ASSERT_FALSE(kmsg.empty()) << scene.process().output();
    EXPECT_NE(scene.process().output().find("current_kmsg_file = /" + dir + kmsg + "\n"), std::string::npos);
    // Said once, not at every pass.
    EXPECT_EQ(scene.count("{LOGOUT:01010} <ERR> log_stick_path_fits : stick directory name too long (80 characters), "
                          "skipped: /mnt/usb/" +
                          tooLong + "\n"),
              1u)
        << scene.process().output();
    EXPECT_FALSE(scene.exists("mnt/usb/" + tooLong + "/kavolog"));
}

// A FIFO named like the marker never blocks the loop: it is not read, and passes go on.
TEST(LogCollectorLoop, MarkerThatIsAFifoDoesNotBlock) {
    LogScene scene;
    scene.seedStandardFakes();
    scene.seedDir("mnt/usb/F");
    ASSERT_EQ(mkfifo(scene.seedPath("mnt/usb/F/kavolog.txt").c_str(), 0644), 0);
    SceneOptions options;
    options.args = {"-u"};
    scene.start(options);
    size_t first = scene.waitOutput("{LOGOUT:00889} <ERR> Open Falied!\n", kPass);
    ASSERT_NE(first, std::string::npos) << scene.process().output();
    // The next pass comes (a blocked open would print nothing more).
    EXPECT_NE(scene.waitOutput("{LOGOUT:00889}", kPass, first), std::string::npos);
}

// Without -u a stick counts only once the kernel lists a USB storage device.
TEST(LogCollectorLoop, WaitsForUsbStorageUnlessSkipped) {
    LogScene scene;
    for (const char* rel : {"tvos/bin/logcat", "tvos/bin/zarniki", "fakebin/dmesg"}) {
        scene.seedFake(rel);  // no setprop anywhere
    }
    scene.seedFile("fake/fail.zarniki", "3");  // the client fails with status 3
    scene.seedFile("mnt/usb/A/kavolog.txt", "");
    SceneOptions options;
    options.args = {"-l"};
    scene.start(options);
    // Nothing may be detected while /proc/scsi/usb-storage is empty (a few passes).
    EXPECT_EQ(scene.waitOutput("{LOGOUT:01456}", 7s), std::string::npos);
    EXPECT_TRUE(scene.calls("logcat").empty());
    scene.write("proc/scsi/usb-storage/1", "");
    EXPECT_NE(scene.waitOutput("{LOGOUT:01456} <INF> main : detect an usb device\n", kPass), std::string::npos);
    // Failed commands are reported with their exit status, and collection goes on.
    EXPECT_NE(
        scene.waitOutput("{LOGOUT:01286} <ERR> log_set_logd_switch_on_android_platform set switch ON ret = 32512 "
                         "WIFEXITED = 1 WEXITSTATUS = 127\n"
                         "{LOGOUT:01288} <INF> log_set_logd_switch_on_android_platform set switch ON ret = 32512\n",
                         kPass),
        std::string::npos);
    EXPECT_NE(scene.waitOutput("{LOGOUT:00372} <ERR> cmd = '/tvos/bin/zarniki' run system failed ret = 768 WIFEXITED = "
                               "1 WEXITSTATUS = 3\n",
                               kPass),
              std::string::npos);
    EXPECT_NE(scene.waitOutput("{LOGOUT:01143}", kPass), std::string::npos);
}

// With -r: one-second passes, logcat rotating its own files, the access log, levels set
// once (-o), kernel messages through logcat (-k). Stick names that a shell would read as
// commands, quotes or several words reach every program as one plain argument.
TEST(LogCollectorLoop, RotateModeSticksWithHostileNames) {
    // (A directory name cannot hold "/": the injected command names a file in the working
    // directory, which is "/".)
    const std::string n1 = "a;touch pwned;b", n2 = "$(reboot)", n3 = "x y", n4 = "q'\"\nl";
    LogScene scene;
    scene.seedStandardFakes();
    scene.seedFake("system/xbin/busybox");
    scene.seedFile("database/runingtime.bin", littleEndian(0));
    scene.seedFile("userdata/logout.log", std::string(999950, 'x'));
    scene.seedDir("mnt/usb/plain");  // no marker
    // A name so long that its log file paths would not fit is skipped.
    const std::string longName(100, 'L');
    scene.seedFile("mnt/usb/" + longName + "/kavolog.txt", "");
    scene.seedDir("mnt/shelf");
    for (const auto& n : {n1, n2}) {
        scene.seedFile("mnt/usb/" + n + "/kavolog.txt", "");
        scene.seedFile("mnt/usb/" + n + "/kavolog/old.runtime", "");
        scene.seedFile("mnt/usb/" + n + "/kavolog/stoped", "");
    }
    for (const auto& n : {n3, n4}) scene.seedFile("mnt/usb_next/" + n + "/kavolog.txt", "");
    // n3's log directory is a link out of the stick; nothing may be counted or made there.
    scene.seedFile("tmp/elsewhere/kavolog_0007_20200101_1200.txt", "old\n");
    std::filesystem::create_symlink("/tmp/elsewhere", scene.seedPath("mnt/usb_next/" + n3 + "/kavolog"));
    scene.seedFile("mnt/media_rw/M/kavolog.txt", "");
    SceneOptions options;
    options.args = {"-u", "-r", "-k", "-o", "-t", "t1"};
    scene.start(options);

    // Expected calls for a collection starting on stick path p (index 1 on every stick).
    auto expectStart = [&](const std::string& p, size_t run) {
        ASSERT_TRUE(waitFor(
            [&] {
                return logcatRuns(scene).size() == run + 1 && scene.calls("netinfocap").size() == run + 1 &&
                       scene.exists(p.substr(1) + "kavolog/0Y_0M_0D_0H_0m_0S.runtime");
            },
            kPass))
            << scene.process().output();
        std::string dir = p + "kavolog/";
        std::string log1 = waitLogFile(scene, dir.substr(1), 1, false);
        ASSERT_FALSE(log1.empty()) << p;
        EXPECT_EQ(logcatRuns(scene)[run],
                  Call({"logcat", "-v", "threadtime", "-r", "4096", "-n", "100", "-f", dir + log1, "-k"}));
        EXPECT_EQ(scene.calls("netinfocap").back(), Call({"netinfocap", "-u", p, "-a", "-C"}));
        EXPECT_EQ(scene.calls("busybox").back(), Call({"busybox", "touch", dir + "0Y_0M_0D_0H_0m_0S.runtime"}));
    };

    // The first prepared directory in directory order wins.
    std::vector<std::string> order;
    for (const auto& n : scene.dirOrder("mnt/usb")) {
        if (n != "plain" && n != longName) order.push_back(n);
    }
    ASSERT_EQ(order.size(), 2u);
    ASSERT_NE(scene.waitOutput("{LOGOUT:01456}", kPass), std::string::npos);
    expectStart("/mnt/usb/" + order[0] + "/", 0);
    EXPECT_NE(scene.process().output().find("{LOGOUT:00316} <INF> _os_get_cmd_tools_type: busybox cmd  str_tool_path = "
                                            "/system/xbin/busybox _tmp_busybox_path[i] = /system/xbin/busybox\n"),
              std::string::npos);
    EXPECT_NE(scene.process().output().find("{LOGOUT:00960} <INF> log_find_file_by_prefix access result = 0\n\n"),
              std::string::npos);
    std::string first = "/mnt/usb/" + order[0] + "/kavolog/";
    auto bb = scene.calls("busybox");
    EXPECT_EQ(std::count(bb.begin(), bb.end(), Call({"busybox", "rm", "-rf", first + "stoped"})), 1);
    EXPECT_EQ(std::count(bb.begin(), bb.end(), Call({"busybox", "rm", "-rf", first + "old.runtime"})), 1);
    EXPECT_EQ(scene.calls("zarniki"), std::vector<Call>({{"zarniki", "log.debug.all"}, {"zarniki", "log.trace.t1"}}));

    // One stick after the other by stick changes; each is a change, never a pull-out.
    ASSERT_EQ(rename(scene.path("mnt/usb/" + order[0]).c_str(), scene.path("mnt/shelf/" + order[0]).c_str()), 0);
    ASSERT_NE(scene.waitOutput("{LOGOUT:01371}", kPass), std::string::npos);
    expectStart("/mnt/usb/" + order[1] + "/", 1);
    scene.exchange("mnt/usb", "mnt/usb_next");
    std::vector<std::string> next = scene.dirOrder("mnt/usb");
    ASSERT_EQ(next.size(), 2u);
    expectStart("/mnt/usb/" + next[0] + "/", 2);
    ASSERT_EQ(rename(scene.path("mnt/usb/" + next[0]).c_str(), scene.path("mnt/shelf/" + next[0]).c_str()), 0);
    expectStart("/mnt/usb/" + next[1] + "/", 3);
    // /mnt/media_rw is searched once /mnt/usb holds no prepared stick.
    ASSERT_EQ(rename(scene.path("mnt/usb/" + next[1]).c_str(), scene.path("mnt/shelf/" + next[1]).c_str()), 0);
    expectStart("/mnt/media_rw/M/", 4);
    EXPECT_EQ(scene.count("{LOGOUT:01371} <INF> main : change an usb device\n"), 4u);
    EXPECT_EQ(scene.count("{LOGOUT:01346}"), 0u);
    EXPECT_EQ(scene.count("{LOGOUT:01456}"), 1u);

    // The link in place of the log directory was replaced by a directory of the stick.
    EXPECT_EQ(listDir(scene.path("tmp/elsewhere")), std::vector<std::string>({"kavolog_0007_20200101_1200.txt"}));
    struct stat st;
    ASSERT_EQ(lstat(scene.path("mnt/shelf/" + n3 + "/kavolog").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    // Stop with -o: levels stay as they are.
    scene.write("mnt/media_rw/M/kavolog/stop", "");
    ASSERT_NE(scene.waitOutput("{LOGOUT:01087}", kPass), std::string::npos);
    EXPECT_TRUE(waitFor([&] { return scene.children(false).empty(); }, kPass));
    EXPECT_EQ(scene.calls("busybox").back(),
              Call({"busybox", "mv", "/mnt/media_rw/M/kavolog/stop", "/mnt/media_rw/M/kavolog/stoped"}));
    EXPECT_TRUE(scene.exists("mnt/media_rw/M/kavolog/stoped"));
    EXPECT_EQ(scene.calls("zarniki").size(), 2u);

    // Nothing but the intended programs ran, and no kernel-message collector with -k.
    EXPECT_TRUE(scene.calls("dmesg").empty());
    EXPECT_FALSE(scene.exists("mnt/usb/" + longName + "/kavolog"));
    EXPECT_TRUE(scene.calls("reboot").empty());
    EXPECT_FALSE(scene.exists("pwned"));
    EXPECT_FALSE(scene.exists("opt/kavo/pwned"));
    for (const auto& c : scene.calls("busybox")) {
        EXPECT_TRUE(c[1] == "rm" || c[1] == "touch" || c[1] == "mv") << c[1];
    }

    // The access log was full (1000000 bytes) and started again with one record per test.
    std::string access = readFile(scene.path("userdata/logout.log"));
    EXPECT_LT(access.size(), 100000u);
    std::regex record(
        "(logout access result = (0|-1) time = [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]{2} [0-9:]{8} [0-9]{4}\n)+");
    EXPECT_TRUE(std::regex_match(access, record)) << access.substr(0, 300);
}

// An almost-full stick (a small tmpfs) in detached command mode: one old file goes per
// pass until more than 262144 KiB are free, then collection starts; when the stick fills
// again and only files of the running collection are left, collection ends.
TEST(LogCollectorLoop, AlmostFullStickFreesOldFilesThenEnds) {
    const std::string name = "sm;touch pwned";
    const std::string dir = "mnt/usb/" + name + "/kavolog/";
    const std::string mib(1024 * 1024, 'o');
    LogScene scene;
    scene.seedStandardFakes();
    scene.seedFile("vendor/bin/sh", "");  // Android: whitelist steps around logcat
    scene.seedFile("mnt/usb/" + name + "/kavolog.txt", "");
    scene.seedFile(dir + "kavolog_0001_20200101_1200.txt", mib);
    scene.seedFile(dir + "kavolog_0002_20200101_1200_kmsg.txt", mib);
    scene.seedFile(dir + "kavolog_0003_20200101_1200.txt", mib);
    SceneOptions options;
    options.args = {"-u", "-r", "-D"};
    options.env = {"F1_OS_SYSTEM=/bin/sh"};
    options.smallStick = name;
    options.smallKib = 262144 + 3 * 1024 - 1536;  // 1.5 MiB short of enough free space
    scene.start(options);

    size_t at = scene.waitOutput("{LOGOUT:01456}", 4 * kPass);
    ASSERT_NE(at, std::string::npos) << scene.process().output();
    std::string out = scene.process().output();
    EXPECT_EQ(countOccurrences(out.substr(0, at), "{LOGOUT:01487} <INF> main : usb is almost full!!!\n"), 2u);
    // No /userdata in this root: the access log cannot be made, and the loop goes on.
    EXPECT_NE(out.find("{LOGOUT:00178} <ERR> logout_log_in_data: logout.log open w FAILED\n"), std::string::npos);
    EXPECT_FALSE(scene.exists(dir + "kavolog_0001_20200101_1200.txt"));
    EXPECT_FALSE(scene.exists(dir + "kavolog_0002_20200101_1200_kmsg.txt"));
    EXPECT_TRUE(scene.exists(dir + "kavolog_0003_20200101_1200.txt"));
    ASSERT_TRUE(waitFor([&] { return logcatRuns(scene).size() == 1; }, kPass));
    std::string log4 = waitLogFile(scene, dir, 4, false), kmsg4 = waitLogFile(scene, dir, 4, true);
    ASSERT_FALSE(log4.empty());
    ASSERT_FALSE(kmsg4.empty());
    // Detached: the client gets the whole parameter text as one argument.
    EXPECT_TRUE(waitFor(
        [&] {
            return countCalls(scene, {"zarniki", "log.common.to_usb_serial /" + dir + kmsg4}) == 1;
        },
        kPass));
    EXPECT_TRUE(waitFor([&] { return countCalls(scene, {"zarniki", "log.debug.all"}) == 1; }, kPass));
    EXPECT_TRUE(waitFor([&] { return countCalls(scene, {"logcat", "-P '0/0'"}) == 1; }, kPass));

    // Fill the stick so that removing the last old file is not enough.
    struct statvfs fs;
    ASSERT_EQ(statvfs(scene.path("mnt/usb/" + name).c_str(), &fs), 0);
    long long freeKib = (long long)fs.f_bavail * fs.f_bsize / 1024;
    long long fillKib = freeKib - 262144 + 1536;
    ASSERT_GT(fillKib, 0);
    scene.write("mnt/usb/" + name + "/filler.bin", std::string(fillKib * 1024, 'f'));
    at = scene.waitOutput("{LOGOUT:01487}", kPass, at);
    ASSERT_NE(at, std::string::npos);
    EXPECT_TRUE(waitFor([&] { return !scene.exists(dir + "kavolog_0003_20200101_1200.txt"); }, kPass));
    // Nothing left to remove: the collectors end, the running collection's files stay.
    EXPECT_TRUE(waitFor(
        [&] {
            return scene.children(false).empty() && countCalls(scene, {"zarniki", "log.info.all"}) >= 1;
        },
        2 * kPass));
    EXPECT_TRUE(waitFor([&] { return countCalls(scene, {"logcat", "-P '~!'"}) >= 1; }, kPass));
    EXPECT_TRUE(scene.exists(dir + log4));
    EXPECT_TRUE(scene.exists(dir + kmsg4));
    EXPECT_EQ(scene.count("{LOGOUT:01346}"), 0u);
    EXPECT_FALSE(scene.exists("pwned"));
    EXPECT_TRUE(scene.calls("reboot").empty());
}

// Without -r: every 8th pass checks the logcat file. A file that did not grow and a file
// over 239999999 bytes both start new files with the next index; the capture goes on.
TEST(LogCollectorLoop, SizeCheckRotatesStalledAndOversizedLogcatFiles) {
    LogScene scene;
    for (const char* rel :
         {"vendor/bin/logcat", "midbase/base/zarniki", "data/netinfocap", "fakebin/dmesg", "fakebin/setprop"}) {
        scene.seedFake(rel);
    }
    scene.seedFile("fake/logcat.stall", "");  // the fake logcat writes nothing
    scene.seedFile("mnt/usb/S/kavolog.txt", "");
    SceneOptions options;
    options.args = {"-u", "-l", "-D", "-o", "-d", "b1"};
    scene.start(options);
    const std::string dir = "mnt/usb/S/kavolog/";
    const Call logdOn = {"setprop", "com.zarnik.logd.switch", "ON"};

    size_t at = scene.waitOutput("{LOGOUT:01213}", kPass);
    ASSERT_NE(at, std::string::npos);
    std::string out = scene.process().output();
    EXPECT_NE(out.find("logcat_cmd_str = /vendor/bin/logcat\n"), std::string::npos);
    EXPECT_NE(out.find("zarniki_cmd_str = /midbase/base/zarniki\n"), std::string::npos);
    EXPECT_NE(out.find("netinfo_tool_path = /data/netinfocap\n"), std::string::npos);
    EXPECT_NE(out.find("{LOGOUT:01288} <INF> log_set_logd_switch_on_android_platform set switch ON ret = 0\n"),
              std::string::npos);
    std::string kmsg1 = waitLogFile(scene, dir, 1, true);
    ASSERT_FALSE(kmsg1.empty());
    EXPECT_EQ(scene.calls("zarniki"), std::vector<Call>({{"zarniki", "log.debug.all"},
                                                         {"zarniki", "log.debug.b1"},
                                                         {"zarniki", "log.common.to_usb_serial", "/" + dir + kmsg1}}));
    EXPECT_NE(out.find("{LOGOUT:00663} <INF> log_send_path_to_driver : send driver log path /" + dir + kmsg1 + "!\n"),
              std::string::npos);
    EXPECT_EQ(countCalls(scene, logdOn), 1u);
    // The two log files and nothing else: no running-time record, no running-time file.
    EXPECT_FALSE(waitLogFile(scene, dir, 1, false).empty());
    EXPECT_EQ(listDir(scene.path(dir)).size(), 2u);

    // First check (8 passes): the empty file has not grown.
    at = scene.waitOutput("{LOGOUT:00266} <INF> log_is_log_file_overflow: log_file_size is stopped = 0\n", 40s, at);
    ASSERT_NE(at, std::string::npos);
    ASSERT_TRUE(waitFor([&] { return logcatRuns(scene).size() == 2; }, kPass));
    std::string log2 = waitLogFile(scene, dir, 2, false), kmsg2 = waitLogFile(scene, dir, 2, true);
    ASSERT_FALSE(log2.empty());
    ASSERT_FALSE(kmsg2.empty());
    EXPECT_EQ(logcatRuns(scene)[1], Call({"logcat", "-v", "threadtime", "-f", "/" + dir + log2}));
    EXPECT_EQ(scene.calls("zarniki").back(), Call({"zarniki", "log.common.to_usb_serial", "/" + dir + kmsg2}));
    EXPECT_EQ(countCalls(scene, logdOn), 2u);

    // Second check: the new file is over the limit.
    ASSERT_EQ(truncate(scene.path(dir + log2).c_str(), 240000000), 0);
    ASSERT_TRUE(waitFor([&] { return logcatRuns(scene).size() == 3; }, 40s));
    EXPECT_FALSE(waitLogFile(scene, dir, 3, false).empty());
    EXPECT_EQ(scene.count("{LOGOUT:00266}"), 1u);
    EXPECT_EQ(scene.calls("netinfocap").size(), 1u);
    EXPECT_EQ(countCalls(scene, {"zarniki", "log.debug.all"}), 1u);
    // The replaced collectors were reaped: logcat, netinfocap and the last dmesg remain.
    EXPECT_TRUE(waitFor([&] { return scene.children(false).size() == 3; }, kPass));
    EXPECT_LE(scene.children(true).size(), 1u);
}
