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

// Runs one objective ("case") of `commands` as configuration file `file`, chosen with menu
// item `item`, with ATSC_SIM_FAULTS `faults` and `extraData` added to the shipped channel data.
Session runObjective(const kavo_test::TempDir& dir, const std::string& file, const std::string& item,
                     const std::string& commands, const std::string& faults, const std::string& extraData);

// What of `present` the console lacks and what of `absent` it shows, one per line; empty
// when it is as expected.
std::string consoleMismatch(const std::string& out, const std::vector<std::string>& present,
                            const std::vector<std::string>& absent);

// Checks a run of shipped files: `objectives` rows, those whose text begins "FAILS:" failed
// and the others passed, and the console's summary says so. The mismatches, one per line, or
// an empty text.
std::string shippedResultsMismatch(const Session& s, size_t objectives);

// (objective text, "PASS" / "FAIL" / "" when the row has no status cell) per report row.
std::vector<std::pair<std::string, std::string>> objectiveResults(const std::string& report);

// The console text of `out` from the objective whose text starts with `objective` up to the
// next objective ("" when there is none).
std::string objectiveOutput(const std::string& out, const std::string& objective);

}  // namespace adk_test
