/*
 * Locates built programs, polls conditions and handles files and temporary folders for tests.
 * readFile, writeFile, fileSize and listDir report trouble through their result, whereas TempDir
 * throws when it cannot create its folder. A TempDir owns its folder and hands it to removeTree at
 * the end of its life.
 */
#include "kavo_test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kavo_test {

// A variable set to the empty string counts as unset, so TMPDIR="" still leads to /tmp.
static std::string envOr(const char* name, const char* fallback) {
    const char* v = getenv(name);
    return (v && *v) ? v : fallback;
}

std::string buildDir() { return envOr("KAVO_BUILD_DIR", KAVO_DEFAULT_BUILD_DIR); }
std::string sourceDir() { return envOr("KAVO_SOURCE_DIR", KAVO_DEFAULT_SOURCE_DIR); }
std::string binPath(const std::string& name) { return buildDir() + "/bin/" + name; }
std::string libPath(const std::string& name) { return buildDir() + "/lib/" + name; }

// cond runs at least once, even with a zero timeout. The call can overrun the timeout by about one
// poll interval plus the time cond takes.
bool waitFor(const std::function<bool()>& cond, std::chrono::milliseconds timeout, std::chrono::milliseconds poll) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!cond()) {
        // One last look catches a condition that came true during the final sleep.
        if (std::chrono::steady_clock::now() >= deadline) return cond();
        std::this_thread::sleep_for(poll);
    }
    return true;
}

TempDir::TempDir(const std::string& prefix) {
    std::string pattern = envOr("TMPDIR", "/tmp") + "/" + prefix + ".XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs a writable, null-terminated
    // buffer.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    mPath = buf.data();
}

TempDir::~TempDir() { removeTree(mPath); }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool fileExists(const std::string& path) {
    struct stat st;
    // lstat looks at a link itself, so a dangling symbolic link exists here, while fileSize
    // follows it and gives -1.
    return lstat(path.c_str(), &st) == 0;
}

long fileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

bool writeFile(const std::string& path, const std::string& content, int mode) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return false;
    size_t done = 0;
    // write may take only part of the data, so the loop continues from where it stopped. After an
    // error the file keeps what was written and the result is false.
    while (done < content.size()) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // open applies the umask and ignores the mode for an existing file. With umask 022, a
    // requested 0666 would end up as 0644 without this call.
    fchmod(fd, mode);
    close(fd);
    return done == content.size();
}

static int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

void removeTree(const std::string& path) {
    // FTW_DEPTH visits the contents before their folder, as remove only takes empty folders.
    // FTW_PHYS keeps the walk from following symbolic links, so their targets stay untouched.
    if (!path.empty()) nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// A folder that cannot be opened gives the same empty list as an empty one.
std::vector<std::string> listDir(const std::string& path) {
    std::vector<std::string> names;
    DIR* d = opendir(path.c_str());
    if (!d) return names;
    while (struct dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

size_t countOccurrences(const std::string& haystack, const std::string& needle) {
    // An empty needle would match at the same position forever, as the search advances by its
    // length. Matches do not overlap: "aaaa" holds "aa" twice.
    if (needle.empty()) return 0;
    size_t count = 0;
    for (size_t pos = haystack.find(needle); pos != std::string::npos; pos = haystack.find(needle, pos + needle.size()))
        ++count;
    return count;
}

}  // namespace kavo_test
