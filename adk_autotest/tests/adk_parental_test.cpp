// The parental control suite through the real adk_autotest on the simulated clock: the
// shipped files against the middleware's rating model, rating_encode's failure paths, and
// a rating region table updated by the stream.
#include <gtest/gtest.h>

#include "adk_session.h"

using adk_test::objectiveOutput;
using adk_test::objectiveResults;
using adk_test::runSession;
using kavo_test::countOccurrences;
using kavo_test::TempDir;

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

const char* const kParentalFiles[] = {"parental", "mpaa", "tv_ratings", "canadian", "drrt", "service"};

TEST(AdkParental, ShippedFilesPassAndFailAsTheirObjectivesSayAndRepeatExactly) {
    TempDir dir("adk");
    for (const char* name : kParentalFiles) adk_test::copyShippedConfig(dir, name);
    const std::string input = "4\n1\n4\n2\n4\n3\n4\n4\n4\n5\n4\n6\n99\n0\n";
    auto s = runSession(dir, input, {}, true);
    ASSERT_EQ(s.run.exitCode, 0) << s.run.out;
    const std::string& out = s.run.out;

    Rows rows = objectiveResults(s.report);
    ASSERT_EQ(rows.size(), 46u);
    for (const auto& row : rows)
        EXPECT_EQ(row.second, row.first.rfind("FAILS:", 0) == 0 ? "FAIL" : "PASS") << row.first;

    // Unrated groups: set and read back; the harness's NA (4) is no group of the middleware.
    EXPECT_EQ(countOccurrences(out, "***Succes in getting the status of unrated groups*** Status  1 \n"), 3u);
    EXPECT_NE(out.find("status = 1 , rating_groupp = 4 \n\nFailed in setting the details"), std::string::npos);
    // Details read back after set: the block reads off, and on once enabled.
    EXPECT_NE(out.find("Parental Details = 0\n"), std::string::npos);
    EXPECT_EQ(countOccurrences(out, "\nProgram block is ON in the default state"), 3u);

    // Round trips per region: the limit read back is the one encoded.
    std::string mpaa = objectiveOutput(out, "Lock MPAA from 4");
    EXPECT_NE(mpaa.find("\nsuccesfully Encoded\nsuccesfully stored\nSuccesfully retrieved\nUS ratings"),
              std::string::npos);
    EXPECT_NE(mpaa.find("\nMPAA Rating are locked from: 4\n"), std::string::npos);
    EXPECT_NE(out.find("\n TV Ratings (tv)are locked from:3\n"), std::string::npos);
    EXPECT_NE(out.find("\n CAN ENG:Rating are locked from 5"), std::string::npos);
    EXPECT_NE(out.find("\nCAN FRA: Rating are locked from 3"), std::string::npos);
    std::string beyond = objectiveOutput(out, "FAILS: 9 is beyond the MPAA levels");
    EXPECT_NE(beyond.find("\nFailed encoding"), std::string::npos);
    EXPECT_NE(beyond.find("CURRENT TOTAL FAIL"), std::string::npos);
    EXPECT_NE(out.find("Stored ALL\nStored region : 1\n"), std::string::npos);
    EXPECT_NE(out.find("User ratings are reset\n"), std::string::npos);

    // The rating region tables: the downloaded region first, its names and level texts.
    std::string regions = objectiveOutput(out, "Master reset: the downloaded region");
    EXPECT_NE(regions.find("\nReg Details  is 5\nReg Details  is 1\n\n REGION IS USA OR CANADA SO CONTINUING\n"
                           "\nReg Details  is 2\n\n REGION IS USA OR CANADA SO CONTINUING\n"),
              std::string::npos);
    EXPECT_NE(regions.find("TOTAL NO OF DIMENSION FOUND----->2---------"), std::string::npos);
    EXPECT_NE(regions.find("AIPC_dimension_name-----SUCCESS-->Humour<----"), std::string::npos);
    // Its last query names the region count (3, a region without a table) as the region.
    EXPECT_NE(regions.find("BLOCKEDAIPC_dimension_name Peril \n"), std::string::npos);
    EXPECT_NE(out.find("Rating Text = Mild humour \n"), std::string::npos);
    EXPECT_NE(out.find("Rating Text = Grave peril \n"), std::string::npos);
    EXPECT_NE(out.find("Rating Text = 14+ \n"), std::string::npos);
    EXPECT_NE(out.find("Rating Text = 13 ans+ \n"), std::string::npos);
    EXPECT_EQ(countOccurrences(out, "Failed to get Rating information\n"), 1u);

    // Blocking: rated channel changes, the channel state and the events of the model.
    EXPECT_NE(out.find("\n***************************  CHANNEL RATED *************************\n"), std::string::npos);
    EXPECT_NE(out.find("Service Name = Metro Nine \n"), std::string::npos);
    EXPECT_NE(out.find("AICN_RATED_STATE \n"), std::string::npos);
    EXPECT_NE(out.find("CALLBACK -PARENTAL BLOCKED"), std::string::npos);
    EXPECT_NE(out.find("CALLBACK -PARENTAL UNBLOCKED"), std::string::npos);
    // A programme becoming rated at its event boundary: Harbor TV 65 at 02:00.
    std::string boundary = objectiveOutput(out, "The programme after 02:00 is rated MPAA R");
    size_t transition = boundary.find("CALLBACK  -  EVENT_TRANSITION");
    ASSERT_NE(transition, std::string::npos) << boundary;
    EXPECT_NE(boundary.find("CALLBACK -PARENTAL BLOCKED", transition), std::string::npos);
    EXPECT_NE(boundary.find("Test: Parental Update Received"), std::string::npos);

    // A locked service keeps its favourite groups (1 and 3) and tunes as locked.
    std::string lock = objectiveOutput(out, "Locking Channel 7 HD");
    EXPECT_NE(lock.find("LOCKED SERVICE \n"), std::string::npos);
    EXPECT_NE(lock.find("Fav Group  = 80 \nservice_flag  = 5 \n"), std::string::npos);
    EXPECT_NE(objectiveOutput(out, "The locked service").find("CHANNEL LOCKED"), std::string::npos);

    for (int run = 0; run < 2; ++run) {
        auto again = runSession(dir, input, {}, true);
        ASSERT_EQ(again.run.exitCode, 0);
        EXPECT_EQ(again.run.out, out);
        EXPECT_EQ(again.report, s.report);
    }
}

// Each command's failure paths under injected middleware faults. rating_encode for the USA
// passes only when every step worked and the limit read back is the one encoded: a store
// reported as done but not done fails too.
TEST(AdkParental, CommandsFailOrRecordNothingAsTheirMiddlewareCallsFail) {
    struct Case {
        const char* commands;
        const char* faults;
        const char* result;  // "" when the objective records nothing
        const char* shows;
    };
    const char* const kEncode = "rating_encode AIPC_REG_USA AIPC_US_MPAA 4 TRUE\n";
    const char* const kLock =
        "list_first_n_service AIIN_DB_NO_3 AISRV_FAV_GROUP_ALL 0 0 0 10 10\n"
        "get_favservice_info AIIN_DB_NO_3 7 1 AISRV_FAV_GROUP_3\nService_Block 2 7 1 1\n";
    const Case cases[] = {
        {kEncode, "", "PASS", "\nMPAA Rating are locked from: 4\n"},
        {kEncode, "AIPC_rating_encode", "FAIL", "\nFailed encoding"},
        {kEncode, "AIPC_store_rating", "FAIL", "\nFailed storing"},
        {kEncode, "AIPC_retreive_rating@2", "FAIL", "\nFailed retrieved"},
        {kEncode, "AIPC_store_rating=0", "FAIL", "\nRating encode FAIL: limit read back 0, encoded 4\n"},
        {"set_parental_details\n", "AIPC_set_parental_details", "FAIL", "Failed to set\n"},
        {"get_parental_details\n", "AIPC_get_parental_details", "", "\nFailed to get parental details"},
        {"set_rating_status_nr TRUE AIPC_RAT_UR\n", "AIPC_get_rating_status_unrated_groups", "",
         "\nFailed in getting the status of unrated groups"},
        {"store_all\n", "AIPC_store_all", "", "Failed to sync RRT ratings\n"},
        {"get_RRT_region_list\n", "AIPC_get_RRT_details@2", "FAIL", "AIPC_get_RRT_regions-----FAILED--so Continuing"},
        {"get_RRT_region_list\n", "AIPC_get_RRT_regions", "", "AIPC_get_RRT_regions-----FAILED--so returning"},
        {kLock, "", "PASS", "LOCKED SERVICE \n"},
        {kLock, "ACSRV_modify_service", "FAIL", "LOCK SERVICE FAIL \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.commands) + " with " + c.faults);
        TempDir dir("adk");
        kavo_test::writeFile(dir.file("mpaa"), std::string("# case\n") + c.commands + "@\n");
        std::vector<std::string> env;
        if (c.faults[0] != '\0') env.push_back(std::string("ATSC_SIM_FAULTS=") + c.faults);
        auto s = runSession(dir, "4\n2\n99\n0\n", env);
        ASSERT_EQ(s.run.exitCode, 0) << s.run.out;
        Rows rows = objectiveResults(s.report);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].second, c.result);
        EXPECT_NE(s.run.out.find(c.shows), std::string::npos) << s.run.out;
    }
}

// The stream replaces its downloadable table: RRT_UPDATE_EVENT reaches the framework callback
// with the channel state, and the region list shows the new table.
TEST(AdkParental, StreamUpdatesItsRatingRegionTable) {
    TempDir dir("adk");
    kavo_test::writeFile(dir.file("channels.conf"),
                         "clock 2026-11-01 01:58:00\n"
                         "rrt name=\"Old Region\" dimension=\"Mood:C=Calm|T=Tense\"\n"
                         "service db=2 major=5 minor=1 name=\"Five\" freq=177000 epg=\"60:Show\" "
                         "rating=\"DR-1:1\"\n"
                         "at 01:59:00 rrt name=\"New Region\" dimension=\"Mood:C=Calm|T=Tense\" "
                         "dimension=\"Age:A=All|O=Older\"\n");
    kavo_test::writeFile(dir.file("drrt"),
                         "# Before the update\nget_RRT_region_list\n"
                         "# Older programmes of the new table blocked once it came\n"
                         "test_sleep 60\nvalidate_RRT_update\n"
                         "rating_encode AIPC_REG_DWNLD_USA AIPC_US_DIA 1 TRUE\nstore_all\nenable_parental_block TRUE\n"
                         "get_RRT_region_list\ntest_sleep 1\nvalidate_parental_update\n@\n");
    auto s = runSession(dir, "4\n5\n99\n0\n", {"ATSC_SIM_CHANNEL_DB=" + dir.file("channels.conf")});
    ASSERT_EQ(s.run.exitCode, 0) << s.run.out;
    const std::string& out = s.run.out;
    Rows rows = objectiveResults(s.report);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].second, "PASS");
    EXPECT_EQ(rows[1].second, "PASS");
    std::string before = objectiveOutput(out, "Before the update");
    EXPECT_NE(before.find("TOTAL NO OF DIMENSION FOUND----->1---------"), std::string::npos);
    std::string after = objectiveOutput(out, "Older programmes");
    EXPECT_NE(after.find("======================= CALLBACK -  RRT_UPDATE ======================= \n"
                         "AICN_PLAY_STATE \n"),
              std::string::npos);
    EXPECT_NE(after.find("TOTAL NO OF DIMENSION FOUND----->2---------"), std::string::npos);
    EXPECT_NE(after.find("AIPC_dimension_name-----SUCCESS-->Age<----"), std::string::npos);
    EXPECT_NE(after.find("CALLBACK -PARENTAL BLOCKED"), std::string::npos);
}

}  // namespace
