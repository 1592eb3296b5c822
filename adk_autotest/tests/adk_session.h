// Runs the real adk_autotest in a scratch working directory with scripted standard input
// and reads back its console and report files.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "kavo_test_support.h"

namespace adk_test {

struct Session {
    kavo_test::RunResult run;
    std::string report;  // "Test_Summary_ADK.html"
};

// Copies a shipped configuration file (adk_autotest/configs/<name>) into dir.
void copyShippedConfig(const kavo_test::TempDir& dir, const std::string& name);

// Runs adk_autotest in dir with `input` on standard input, the middleware on the simulated
// clock, and `env` added to the environment.
// With fixedAddresses the program runs without address-space randomisation (setarch -R), so
// the file handles it prints are the same on every run.
Session runSession(const kavo_test::TempDir& dir, const std::string& input, const std::vector<std::string>& env = {},
                   bool fixedAddresses = false);

// (objective text, "PASS" / "FAIL" / "" when the row has no status cell) per report row.
std::vector<std::pair<std::string, std::string>> objectiveResults(const std::string& report);

// The console text of `out` from the objective whose text starts with `objective` up to the
// next objective ("" when there is none).
std::string objectiveOutput(const std::string& out, const std::string& objective);

}  // namespace adk_test
