// log_collector as the TV meets it: the real program in a private root with fake outside
// programs, sticks appearing, changing and disappearing under /mnt/usb.
#include <gtest/gtest.h>

#include <time.h>

#include "log_scene.h"

using namespace kavo_test;
using namespace log_test;
using namespace std::chrono_literals;

namespace {

const auto kPass = 8s;  // generous bound for one 3 s pass and its commands

Call call(std::initializer_list<std::string> items) { return Call(items); }

std::string stickDir(const std::string& stick) { return "/mnt/usb/" + stick + "/kavolog/"; }

}  // namespace

TEST(LogCollectorCli, HelpPrintsUsageAndExits) {
    RunResult r = run({binPath("log_collector"), "--help"}, "", 10s);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out,
              "Usage: " + binPath("log_collector") + " [options] [filterspecs]\n"
              "options include:\n"
              " -k    whether the platform support loging kernel message\n"
              " -D    whether kavotvservice should set driver log path to driver by using zarniki\n"
              " -t \t<module-names>    modules set to be trace level, separate by '/'\n"
              " -d \t<module-names>    modules set to be debug level, separate by '/'\n"
              " -i \t<module-names>    modules set to be info level, separate by '/'\n\n");
}
