// The collector's decisions that need exact boundaries: free space, file size checks,
// log file indexes, running-time names, marker-file options and path buffers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "kavo_test_support.h"
#include "log_collector.h"

using namespace kavo_test;

namespace {

// Runs the collector's functions at the values where their answers change and compares results and
// globals with fixed expectations. The file cases work on real files in a temporary directory,
// built by the helpers and fixtures here. Several functions keep their outcome in globals, which
// outlive a test, so the cases set or clear what they depend on. Within a test the order of calls
// matters, because later checks build on the files and state that earlier ones left.
struct FreeSpaceCase {
    unsigned long long blockSize, available, kib;
};

class LogFreeSpace : public ::testing::TestWithParam<FreeSpaceCase> {};

TEST_P(LogFreeSpace, KibFromBlocks) {
    const auto& c = GetParam();
    EXPECT_EQ(log_usb_free_kib(c.blockSize, c.available), c.kib);
}

// The 1023-block case fixes the order of the arithmetic: 1023 * 512 bytes hold 511 whole KiB, yet
// 0 is expected, because 1023 / 1024 is already 0 before the multiplication by 512. With 524288
// blocks, 524288 / 1024 * 512 gives 262144.
INSTANTIATE_TEST_SUITE_P(Blocks, LogFreeSpace,
                         ::testing::Values(FreeSpaceCase{4096, 65536, LOG_USB_FULL_KIB},  // exactly the limit
                                           FreeSpaceCase{1024, LOG_USB_FULL_KIB + 1, LOG_USB_FULL_KIB + 1},
                                           FreeSpaceCase{512, 524288, 262144},
                                           FreeSpaceCase{512, 1023, 0},                      // small blocks round down
                                           FreeSpaceCase{65536, 1ULL << 40, 64ULL << 40}));  // no 32-bit overflow

TEST(LogFreeSpace, UnqueryableStickCountsAsFull) { EXPECT_TRUE(log_is_usb_full("/nonexistent/stick/")); }

// ftruncate sets the length without writing data, so the 240 MB files need hardly any space on a
// file system with sparse files.
void makeFile(const std::string& path, off_t size) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
}

TEST(LogSizeCheck, RestartsOnMissingStalledOrTooLargeFile) {
    TempDir dir("logunit");
    std::string file = dir.file("kavolog_0001_20200101_1200.txt");
    // The size seen by the last check is a global, so it has to start at a known value.
    g_i_log_file_size = 0;
    EXPECT_TRUE(log_is_log_file_overflow(file.c_str()));  // missing
    // One byte below the limit and larger than the remembered 0, so the file counts as growing.
    makeFile(file, 239999999);
    EXPECT_FALSE(log_is_log_file_overflow(file.c_str()));
    EXPECT_TRUE(log_is_log_file_overflow(file.c_str()));  // unchanged since the last check
    // The file has grown by one byte since the last check, so only the limit can give the true
    // result.
    makeFile(file, 240000000);
    EXPECT_TRUE(log_is_log_file_overflow(file.c_str()));
    EXPECT_EQ(g_i_log_file_size, 240000000);
}

class LogIndexes : public ::testing::Test {
protected:
    void add(const std::string& name) { writeFile(dir.file("kavolog/" + name), "x"); }
    std::string logDir() const { return dir.path() + "/kavolog/"; }
    std::string oldest(int current) {
        char name[LOG_PATH_LEN] = "";
        return log_get_oldest_index_num_log_file(logDir().c_str(), current, name, sizeof(name)) ? name : "<none>";
    }
    void SetUp() override { mkdir(dir.file("kavolog").c_str(), 0777); }
    TempDir dir{"logunit"};
};

TEST_F(LogIndexes, NextIndexFollowsTheHighestRegularLogFile) {
    EXPECT_EQ(log_get_current_index_num(logDir().c_str()), 1);
    add("kavolog_0003_20200101_1200.txt");
    add("kavolog_0003_20200101_1200_kmsg.txt");
    add("notes.txt");
    EXPECT_EQ(log_get_current_index_num(logDir().c_str()), 4);
    // The target is normally a regular file, so a type check that followed links would count index
    // 50.
    ASSERT_EQ(symlink("/etc/hostname", dir.file("kavolog/kavolog_0050_link.txt").c_str()), 0);
    mkdir(dir.file("kavolog/kavolog_0060_dir").c_str(), 0777);
    EXPECT_EQ(log_get_current_index_num(logDir().c_str()), 4);
    add("kavolog_10000_20200101_1200.txt");
    EXPECT_EQ(log_get_current_index_num(logDir().c_str()), 10001);
    EXPECT_EQ(log_get_current_index_num("/nonexistent/kavolog/"), 1);
}

TEST_F(LogIndexes, OldestSkipsTheCurrentIndexAndIndexesAbove9999) {
    add("kavolog_10000_20200101_1200.txt");
    EXPECT_EQ(oldest(1), "<none>");
    add("kavolog_0003_20200101_1200.txt");
    EXPECT_EQ(oldest(3), "<none>");
    EXPECT_EQ(oldest(4), "kavolog_0003_20200101_1200.txt");
    add("kavolog_0002_20200101_1200_kmsg.txt");
    EXPECT_EQ(oldest(3), "kavolog_0002_20200101_1200_kmsg.txt");
}

TEST_F(LogIndexes, LogDirectoryBehindASymbolicLinkIsNotScanned) {
    add("kavolog_0002_20200101_1200.txt");
    std::string link = dir.file("linked");
    ASSERT_EQ(symlink(dir.file("kavolog").c_str(), link.c_str()), 0);
    char name[LOG_PATH_LEN];
    // With the trailing slash even lstat follows the link, so recognizing it needs the path
    // without that slash.
    EXPECT_FALSE(log_get_oldest_index_num_log_file((link + "/").c_str(), 5, name, sizeof(name)));
    EXPECT_EQ(log_get_current_index_num((link + "/").c_str()), 1);
}

TEST(LogRunningTime, NameSplitsYearsMonthsDaysHoursMinutesSeconds) {
    char name[LOG_PATH_LEN];
    log_runningtime_name(name, sizeof(name), "/d/", 31536000 + 2592000 + 86400 + 3600 + 60 + 1);
    EXPECT_STREQ(name, "/d/1Y_1M_1D_1H_1m_1S.runtime");
    log_runningtime_name(name, sizeof(name), "/d/", 0);
    EXPECT_STREQ(name, "/d/0Y_0M_0D_0H_0m_0S.runtime");
    // 4294967295 less 136 years of 365 days leaves 6071295; less 2 months of 30 days, 887295; less
    // 10 days, 23295, which is 6 h 28 min 15 s.
    log_runningtime_name(name, sizeof(name), "/d/", 4294967295UL);
    EXPECT_STREQ(name, "/d/136Y_2M_10D_6H_28m_15S.runtime");
}

class LogMarkerOptions : public ::testing::Test {
protected:
    void parseMarker(const std::string& line) {
        writeFile(marker, line);
        logout_read_file_argv(marker.c_str());
    }
    void TearDown() override {
        // The reference lets the nullptr reach the global array; a copy would leave freed pointers
        // there for the next test.
        for (auto& list : g_p_log_module_list) {
            free(list);
            list = nullptr;
        }
    }
    TempDir dir{"logunit"};
    std::string marker = dir.file("kavolog.txt");
};

TEST_F(LogMarkerOptions, EveryParseStartsWithoutFilterAndKeepsFlags) {
    parseMarker("-s tag:W -G\n");
    EXPECT_STREQ(g_s_logcat_filter, "tag:W");
    EXPECT_EQ(g_b_log_expand_logcat_buffer, LOG_TRUE);
    parseMarker("");
    EXPECT_STREQ(g_s_logcat_filter, "");
    EXPECT_EQ(g_b_log_expand_logcat_buffer, LOG_TRUE);
    // Starting from 1 shows that the 0 below was written by the parse.
    g_b_logout_zarniki_once = 1;
    parseMarker("-o");
    EXPECT_EQ(g_b_logout_zarniki_once, 0);
    g_b_logout_zarniki_once = -1;
}

TEST_F(LogMarkerOptions, SplitsAtSingleSpacesAndCutsTheFilter) {
    // The two values land in list entries 0 and 1 in the order they appear, although they follow
    // different options.
    parseMarker("-t a  b -d x/y");
    ASSERT_NE(g_p_log_module_list[0], nullptr);
    EXPECT_STREQ(g_p_log_module_list[0], "a");  // "" and "b" are words that are not options
    EXPECT_STREQ(g_p_log_module_list[1], "x/y");
    parseMarker("-s " + std::string(200, 'f'));
    EXPECT_EQ(std::string(g_s_logcat_filter), std::string(127, 'f'));
}

TEST(LogMarkerFile, UnreadableMarkerReportsAndParsesNothing) {
    testing::internal::CaptureStdout();
    logout_read_file_argv("/nonexistent/kavolog.txt");
    // The whole captured text is compared, so any further output would fail the test too.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "{LOGOUT:00889} <ERR> Open Falied!\n");
}

TEST(LogPaths, LongStickPathsAreCutAtTheBufferSize) {
    // 9 + 200 + 1 characters, more than the path buffers take.
    std::string stick = "/mnt/usb/" + std::string(200, 's') + "/";
    log_set_usb_base_files(stick.c_str());
    EXPECT_EQ(strlen(current_usb_dir), LOG_PATH_LEN - 1u);
    EXPECT_EQ(strlen(current_stoped_file), LOG_PATH_LEN - 1u);
    // The directory passed in already fills its buffer, so the name built from it has no room left
    // for a file part.
    log_set_usb_record_files(current_usb_dir, 12345);
    EXPECT_EQ(strlen(current_logcat_file), LOG_PATH_LEN - 1u);
}

}  // namespace
