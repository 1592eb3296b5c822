// The print control answers per module and level from the log-level file.
#include <cstdlib>

#include <gtest/gtest.h>

#include <utili_prt_ctrl.h>

#include "kavo_test_support.h"

namespace {

TEST(PrintControl, DefaultPrintsErrorsAndWarningsOnly) {
    // The masks are shared by the whole process, so each test resets them first and does not
    // depend on the order of the tests.
    UTILI_PRT_CTRL_Init();
    EXPECT_EQ(UTILI_DBG_ChkPrtLevel(1, 21, 1), 1);
    EXPECT_EQ(UTILI_DBG_ChkPrtLevel(1, 21, 2), 1);
    EXPECT_EQ(UTILI_DBG_ChkPrtLevel(1, 21, 4), 0);
    // The default mask is 3, and 3 & 8 is 0.
    EXPECT_EQ(UTILI_DBG_ChkPrtLevel(1, 16, 8), 0);
}

TEST(PrintControl, FileSetsMasksPerModuleAndDefault) {
    kavo_test::TempDir dir("prtctrl");
    const std::string path = dir.file("log.ini");
    kavo_test::writeFile(path,
                         "# levels: 1 error, 2 warning, 4 debug, 8 trace, 16 detail\n"
                         "default = 1\n"
                         "21 = 0x0c   # stub debug and trace\n"
                         "16=31\n"
                         "garbage line\n"
                         "18 = notanumber\n"
                         "999 = 31\n");
    UTILI_PRT_CTRL_Init();
    // A setting inherited from the environment would be read in place of the path given below.
    unsetenv("KAVO_LOG_LEVEL_FILE");
    Set_log_level_by_file(path.c_str());
    // 0x0c is 4 + 8, so debug and trace pass, while errors are refused even though the file's
    // default of 1 allows them.
    EXPECT_EQ(UTILI_DBG_ChkPrtLevel(1, 21, 4), 1);
    EXPECT_EQ(UTILI_DBG_ChkPrtLevel(1, 21, 8), 1);
    EXPECT_EQ(UTILI_DBG_ChkPrtLevel(1, 21, 1), 0);
    EXPECT_EQ(UTILI_DBG_ChkPrtLevel(1, 16, 16), 1);
    EXPECT_EQ(UTILI_DBG_ChkPrtLevel(1, 18, 2), 0);  // unparsable line: the default applies
    EXPECT_EQ(UTILI_DBG_ChkPrtLevel(1, 18, 1), 1);
    EXPECT_EQ(UTILI_DBG_ChkPrtLevel(2, 21, 4), 0);  // other layers follow the default
    // 5000 is beyond the table of 64 modules, so the default of 1 answers.
    EXPECT_EQ(UTILI_DBG_ChkPrtLevel(1, 5000, 1), 1);
}

TEST(PrintControl, SettingPointsElsewhereAndMissingFileKeepsMasks) {
    kavo_test::TempDir dir("prtctrl");
    kavo_test::writeFile(dir.file("other.ini"), "20 = 8\n");
    UTILI_PRT_CTRL_Init();
    setenv("KAVO_LOG_LEVEL_FILE", dir.file("other.ini").c_str(), 1);
    // This argument is not opened, because the setting names other.ini.
    Set_log_level_by_file("/system/com.qlx.ginga/log.ini");
    EXPECT_EQ(UTILI_DBG_ChkPrtLevel(1, 20, 8), 1);
    setenv("KAVO_LOG_LEVEL_FILE", dir.file("missing.ini").c_str(), 1);
    Set_log_level_by_file("/system/com.qlx.ginga/log.ini");
    // The failed open returns before any mask is stored, so the 8 from the first load remains.
    EXPECT_EQ(UTILI_DBG_ChkPrtLevel(1, 20, 8), 1);
    // Later tests in this process would otherwise read the missing file instead of their own; a
    // failed EXPECT_EQ does not end the test, so this line is still reached.
    unsetenv("KAVO_LOG_LEVEL_FILE");
}

}  // namespace
