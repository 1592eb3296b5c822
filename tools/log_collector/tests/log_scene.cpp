/*
 * Prepares a seed directory on the host, launches log_collector through unshare and a shell script
 * that receives the seed and root paths, then observes the running program from outside. Seeding
 * belongs before start, and start must come before anything that uses a path in the root, a pid or
 * the console output, since those go through the process it creates. Tests then draw on three
 * sources: console text, the fakes' call log, and the process table in /proc.
 */
#include "log_scene.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace log_test {

using namespace kavo_test;

LogScene::LogScene() : mTmp("logcol") {
    mSeed = mTmp.file("seed");
    mRoot = mTmp.file("root");
    std::filesystem::create_directories(mSeed);
    std::filesystem::create_directories(mRoot);
}

void LogScene::seedDir(const std::string& rel) { std::filesystem::create_directories(mSeed + "/" + rel); }

void LogScene::seedFile(const std::string& rel, const std::string& content, int mode) {
    std::filesystem::path p(mSeed + "/" + rel);
    std::filesystem::create_directories(p.parent_path());
    writeFile(p.string(), content, mode);
}

void LogScene::seedFake(const std::string& rel) {
    std::filesystem::path p(mSeed + "/" + rel);
    std::filesystem::create_directories(p.parent_path());
    // One binary is copied under many names. The copy keeps the source's permission bits, so it
    // stays executable, and seeding the same path again replaces the earlier file instead of
    // failing.
    std::filesystem::copy_file(binPath("log_fake_tool"), p, std::filesystem::copy_options::overwrite_existing);
}

void LogScene::seedStandardFakes() {
    for (const char* rel : {"tvos/bin/logcat", "tvos/bin/zarniki", "midbase/base/netinfocap", "fakebin/dmesg",
                            "fakebin/setprop", "fakebin/reboot"}) {
        seedFake(rel);
    }
}

void LogScene::start(const SceneOptions& o) {
    // Without --fork, unshare execs the shell under its own pid, which the later lookups by pid()
    // depend on. Private propagation keeps mounts made in the new namespace from spreading to the
    // host.
    std::vector<std::string> argv = {"/usr/bin/unshare",
                                     "-m",
                                     "--propagation",
                                     "private",
                                     "/bin/sh",
                                     sourceDir() + "/tools/log_collector/tests/private_root.sh",
                                     mRoot,
                                     mSeed,
                                     "--proc",
                                     o.proc};
    if (!o.smallStick.empty()) { argv.insert(argv.end(), {"--small", o.smallStick, std::to_string(o.smallKib)}); }
    // Zero is a real user id (root), so only a negative value means that no --euid is passed.
    if (o.euid >= 0) { argv.insert(argv.end(), {"--euid", std::to_string(o.euid)}); }
    argv.insert(argv.end(), {"--", binPath("log_collector")});
    argv.insert(argv.end(), o.args.begin(), o.args.end());
    ProcessOptions po;
    po.env = o.env;
    mProcess = std::make_unique<Process>(argv, po);
    // The program reports the programs it found once the root is complete and it runs in it.
    if (!mProcess->waitForOutput("{LOGOUT:00519}", 20s)) {
        throw std::runtime_error("log_collector did not start: " + mProcess->errorOutput());
    }
}

std::string LogScene::path(const std::string& rel) const {
    return "/proc/" + std::to_string(mProcess->pid()) + "/root/" + rel;
}

void LogScene::write(const std::string& rel, const std::string& content) const { writeFile(path(rel), content); }

void LogScene::exchange(const std::string& relA, const std::string& relB) const {
    // The flag needs both paths to exist on the same mounted file system; otherwise the call fails
    // and this throws.
    if (renameat2(AT_FDCWD, path(relA).c_str(), AT_FDCWD, path(relB).c_str(), RENAME_EXCHANGE) != 0) {
        throw std::runtime_error("exchange failed: " + relA + " " + relB);
    }
}

static std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        // Both characters of an escape are consumed together, so an escaped backslash followed by
        // n yields a backslash and n, not a newline. A lone backslash at the end is kept as it is.
        if (s[i] == '\\' && i + 1 < s.size()) {
            char c = s[++i];
            out += c == 't' ? '\t' : (c == 'n' ? '\n' : c);
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<Call> LogScene::calls(const std::string& role) const {
    std::vector<Call> result;
    std::istringstream in(readFile(path("fake/calls.log")));
    std::string line;
    while (std::getline(in, line)) {
        Call call;
        size_t start = 0;
        for (;;) {
            size_t tab = line.find('\t', start);
            // Splitting happens before unescaping, so an escaped tab inside an argument does not
            // separate fields. For the last field tab is npos, and substr clamps the huge length
            // to the end of the line. An empty line still gives one empty field, which keeps
            // call[0] valid.
            call.push_back(unescape(line.substr(start, tab - start)));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        if (call[0] == role) result.push_back(call);
    }
    return result;
}

bool LogScene::waitCalls(const std::string& role, size_t n, std::chrono::milliseconds t) const {
    // Each poll parses the log again, and more than n calls also satisfy the wait; compare
    // calls().size() for an exact number.
    return waitFor([&] { return calls(role).size() >= n; }, t);
}

size_t LogScene::waitOutput(const std::string& needle, std::chrono::milliseconds timeout, size_t from) {
    if (!mProcess->waitForOutput(needle, timeout, from)) return std::string::npos;
    // Searches from the same offset as the wait, so a 3-character needle found at 10 returns 13.
    // Passing that as the next from checks that messages come in order, once npos has been ruled
    // out.
    return mProcess->output().find(needle, from) + needle.size();
}

size_t LogScene::count(const std::string& needle) { return countOccurrences(mProcess->output(), needle); }

std::vector<pid_t> LogScene::children(bool zombiesOnly) const {
    std::vector<pid_t> result;
    for (const auto& name : listDir("/proc")) {
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat = readFile("/proc/" + name + "/stat");
        // The command name sits in parentheses and may itself hold spaces or ")". In "12 (a) b) S
        // 7" the last ")" is the one before the state S and parent 7.
        size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2) continue;
        // Only direct children match; a grandchild has another parent pid.
        if (ppid == mProcess->pid() && (!zombiesOnly || state == 'Z')) { result.push_back(std::stoi(name)); }
    }
    return result;
}

std::vector<std::string> LogScene::dirOrder(const std::string& rel) const {
    std::vector<std::string> names;
    DIR* dir = opendir(path(rel).c_str());
    if (!dir) return names;
    while (struct dirent* e = readdir(dir)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    closedir(dir);
    return names;
}

bool isLogName(const std::string& name, int index, bool kmsg) {
    char digits[32];
    snprintf(digits, sizeof(digits), "%04d", index);
    // The index is padded, not cut: 7 becomes 0007 and 12345 stays whole. As regex_match must
    // cover the entire name, a _kmsg file never passes as a plain log.
    std::regex form(std::string("kavolog_") + digits + "_[0-9]{8}_[0-9]{4}" + (kmsg ? "_kmsg" : "") + "\\.txt");
    return std::regex_match(name, form);
}

std::string findLogFile(const LogScene& scene, const std::string& dirRel, int index, bool kmsg) {
    std::string found;
    int n = 0;
    for (const auto& name : listDir(scene.path(dirRel))) {
        if (isLogName(name, index, kmsg)) {
            found = name;
            n++;
        }
    }
    return n == 1 ? found : "";
}

}  // namespace log_test
