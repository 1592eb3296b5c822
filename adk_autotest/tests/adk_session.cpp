/*
 * Runs the real adk_autotest in a temporary directory and turns what it leaves behind, console
 * text and an HTML report, into values a test can compare. The directory must hold the
 * configuration files before runSession starts the program there; runObjective writes its own. The
 * remaining functions only read the captured strings, and the two mismatch checks answer with a
 * description of what is wrong, empty when all is well, so that a test can print it.
 */
#include "adk_session.h"

#include <regex>

namespace adk_test {

void copyShippedConfig(const kavo_test::TempDir& dir, const std::string& name) {
    kavo_test::writeFile(dir.file(name), kavo_test::readFile(kavo_test::sourceDir() + "/adk_autotest/configs/" + name));
}

Session runSession(const kavo_test::TempDir& dir, const std::string& input, const std::vector<std::string>& env,
                   bool fixedAddresses) {
    kavo_test::ProcessOptions options;
    options.cwd = dir.path();
    // Messages on standard error land in the same text, where tests search for them too.
    options.mergeStderr = true;
    // Waits run on simulated time, so a scripted minute fits well inside the real limit of 60
    // seconds below.
    options.env = {"ATSC_SIM_CLOCK=simulated"};
    options.env.insert(options.env.end(), env.begin(), env.end());
    Session s;
    std::vector<std::string> argv = {kavo_test::binPath("adk_autotest")};
    // setarch -R starts the program without address randomisation, so that printed addresses can
    // repeat and two runs can be compared byte for byte.
    if (fixedAddresses) argv.insert(argv.begin(), {"/usr/bin/setarch", "-R"});
    s.run = kavo_test::run(argv, input, std::chrono::seconds(60), options);
    s.report = kavo_test::readFile(dir.file("Test_Summary_ADK.html"));
    return s;
}

// The item must be the menu input that runs this file, and may span lines, such as "3\n1".
// Commands must end in a newline, since "@" follows directly. Extra data goes into a copy of the
// channel data, not the shipped file.
Session runObjective(const kavo_test::TempDir& dir, const std::string& file, const std::string& item,
                     const std::string& commands, const std::string& faults, const std::string& extraData) {
    kavo_test::writeFile(dir.file(file), "# case\n" + commands + "@\n");
    std::string db = kavo_test::readFile(kavo_test::buildDir() + "/share/atsc/channels.conf") + extraData;
    kavo_test::writeFile(dir.file("channels.conf"), db);
    return runSession(dir, item + "\n99\n0\n",
                      {"ATSC_SIM_FAULTS=" + faults, "ATSC_SIM_CHANNEL_DB=" + dir.file("channels.conf")});
}

std::string consoleMismatch(const std::string& out, const std::vector<std::string>& present,
                            const std::vector<std::string>& absent) {
    std::string wrong;
    for (const std::string& text : present)
        if (out.find(text) == std::string::npos) wrong += "missing: " + text + "\n";
    for (const std::string& text : absent)
        if (out.find(text) != std::string::npos) wrong += "unexpected: " + text + "\n";
    return wrong;
}

std::vector<std::pair<std::string, std::string>> objectiveResults(const std::string& report) {
    // The status cell is optional, so an objective without a result still gives a row, with an
    // empty status.
    static const std::regex row(
        "<tr><td> </td><td><font face= \"Calibri\">([^<]*)</font></td>"
        "(<td bgcolor=\"#[0-9A-F]+\"><b><font face= \"Calibri\">(PASS|FAIL)</font></b></td></tr>)?");
    std::vector<std::pair<std::string, std::string>> rows;
    for (std::sregex_iterator it(report.begin(), report.end(), row), end; it != end; ++it) {
        std::string text = (*it)[1].str();
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        while (!text.empty() && text.front() == ' ') text.erase(0, 1);
        rows.emplace_back(text, (*it)[3].str());
    }
    return rows;
}

std::string objectiveOutput(const std::string& out, const std::string& objective) {
    size_t from = out.find("Objective of Testing =  " + objective);
    if (from == std::string::npos) return "";
    // Starting one past the heading keeps it from finding itself; the last objective runs to the
    // end.
    size_t to = out.find("Objective of Testing =", from + 1);
    return out.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

std::string shippedResultsMismatch(const Session& s, size_t objectives) {
    std::vector<std::pair<std::string, std::string>> rows = objectiveResults(s.report);
    // With a wrong count the summary below would be wrong as well, so only the count is reported.
    if (rows.size() != objectives)
        return std::to_string(rows.size()) + " objectives, not " + std::to_string(objectives) + "\n";
    std::string wrong;
    size_t failing = 0;
    for (const auto& row : rows) {
        bool fails = row.first.rfind("FAILS:", 0) == 0;
        failing += fails;
        if (row.second != (fails ? "FAIL" : "PASS")) wrong += row.second + ": " + row.first + "\n";
    }
    // With 12 objectives, two of them marked "FAILS:", this expects 12, 10 and 2.
    std::string summary = "Summary: Total Test = " + std::to_string(objectives) +
                          " , Test Pass = " + std::to_string(objectives - failing) +
                          " , Tes Fail = " + std::to_string(failing);
    if (s.run.out.find(summary) == std::string::npos) wrong += "missing: " + summary + "\n";
    return wrong;
}

}  // namespace adk_test
