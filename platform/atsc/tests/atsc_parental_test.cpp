// Parental control of the simulated middleware: which event ratings the limits block, the
// limits stored against those in force, and the channel state and codes of a blocked tune.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>

#include "AFW_api.h"
#include "AICN_api.h"
#include "AIPC_api.h"
#include "ATSC_service.h"
#include "kavo_test_support.h"

namespace {

// Follows a rating limit from the settings to the tuner. Each Case becomes a small data file plus
// a set of limits; the fixture loads the file and clears old ratings, then the test stores the
// limit, sets the block switch, tunes 5-1 and compares the return code, the channel state and the
// pc_rated flag. A separate test without the fixture checks presets and refused values on the data
// file in the source tree. The constant here exists for its side effect: setenv runs during static
// initialisation, so the time scale is in the environment before a test starts the middleware.
const int kFastTimeScale = setenv("ATSC_SIM_TIME_SCALE", "0.001", 1);

// One programme rating, one limit and the expected outcome. In the rows with value 0, it is the
// unrated groups that decide whether the programme is blocked.
struct Case {
    const char* rating;  // the event's rating text
    U32 region, dimension, value;
    U32 groups;      // unrated groups blocked
    bool enable;     // programme block switch
    bool store_all;  // the limit put in force (else only stored)
    bool rated;
};

class AtscParental : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        (void)kFastTimeScale;
        const Case& c = GetParam();
        // 4-1 is listed first and carries no rating, so the load puts it on air and the later
        // change to 5-1 is a real tune to the rated programme. The rrt line supplies the two
        // dimensions that the DR- ratings refer to.
        kavo_test::writeFile(mDir.file("channels.conf"),
                             std::string("clock 2026-11-01 01:58:00\n"
                                         "rrt name=\"Test\" dimension=\"A:a=a|b=b\" dimension=\"B:a=a|b=b\"\n"
                                         "service db=2 major=4 minor=1 name=\"Other\" freq=171000\n"
                                         "service db=2 major=5 minor=1 name=\"Rated\" freq=177000 epg=\"600:Show\" "
                                         "rating=\"") +
                                 c.rating + "\"\n");
        setenv("ATSC_SIM_CHANNEL_DB", mDir.file("channels.conf").c_str(), 1);
        ASSERT_EQ(AIFW_init(0), AFW_SUCCESS);
        ASSERT_EQ(ATSC_Service_db_init(), AFW_SUCCESS);
        // Clears whatever limits an earlier case stored, so that only this case's limit can block.
        ASSERT_EQ(AIPC_reset_user_ratings(), AFW_SUCCESS);
        // Groups absent from the mask are switched off explicitly rather than left at their
        // current setting.
        for (U32 group : {AIPC_RAT_UR, AIPC_RAT_NR, AIPC_RAT_NA})
            ASSERT_EQ(AIPC_set_rating_status_unrated_groups((c.groups & group) != 0, group), AFW_SUCCESS);
    }
    void TearDown() override { AIFW_exit(); }

    // As a member, the directory outlives TearDown, so the data file's folder is still there while
    // the middleware shuts down.
    kavo_test::TempDir mDir{"atsc"};
};

TEST_P(AtscParental, BlocksByTheLimitsInForce) {
    const Case& c = GetParam();
    AIPC_dime_t limits;
    memset(&limits, 0, sizeof limits);
    // The region has to be set before the call, because it tells the middleware which region's
    // limits to read. Encoding then changes one dimension in that copy, and the store writes the
    // whole record back.
    limits.region = c.region;
    ASSERT_EQ(AIPC_retreive_rating(&limits), AFW_SUCCESS);
    ASSERT_EQ(AIPC_rating_encode(&limits, c.dimension, c.value, TRUE), AFW_SUCCESS);
    ASSERT_EQ(AIPC_store_rating(limits), AFW_SUCCESS);
    // Storing alone must not block anything: the TV-14 row with store_all false expects the
    // programme to play.
    if (c.store_all) { ASSERT_EQ(AIPC_store_all(), AFW_SUCCESS); }
    AIPC_details_t details;
    // The record is read first so that the write below changes the switch and hands the other
    // settings back as they were.
    ASSERT_EQ(AIPC_get_parental_details(&details), AFW_SUCCESS);
    details.pc_enable = c.enable ? 1 : 0;
    ASSERT_EQ(AIPC_set_parental_details(&details), AFW_SUCCESS);

    AICN_change_param_t change;
    memset(&change, 0, sizeof change);
    change.change_mode = AICN_MAJ_MIN;
    change.input_no = AIIN_ATSC_AIR_INPUT;
    change.grp_no = AISRV_FAV_GROUP_ALL;
    change.major_num = 5;
    change.minor_num = 1;
    EXPECT_EQ(AIFW_channel_change(&change), c.rated ? AFW_CHANNEL_RATED : AFW_SUCCESS);
    EXPECT_EQ(AICN_get_chan_state(), c.rated ? static_cast<U32>(AICN_RATED_STATE) : static_cast<U32>(AICN_PLAY_STATE));
    ASSERT_EQ(AIPC_get_parental_details(&details), AFW_SUCCESS);
    EXPECT_EQ(details.pc_rated, c.rated ? 1 : 0);
    // Switching the block off lets the programme play at once.
    details.pc_enable = 0;
    ASSERT_EQ(AIPC_set_parental_details(&details), AFW_SUCCESS);
    // No second channel change is made: the blocked service itself must go from the rated state to
    // play.
    EXPECT_EQ(AICN_get_chan_state(), static_cast<U32>(AICN_PLAY_STATE));
}

// Most rows come in pairs that differ in one respect. A TV-14 limit blocks TV-14 but not TV-PG, so
// a limit includes its own value and spares milder ones. TV-PG-V falls under the violence limit
// while TV-PG-D does not. MPAA-NR passes a limit on G and is blocked only through its unrated
// group. In "TV-G,CF-13+" the second rating of the list meets the Canadian French limit. DR-0:1
// passes because the limit is on dimension 1.
INSTANTIATE_TEST_SUITE_P(
    Ratings, AtscParental,
    ::testing::Values(Case{"TV-14", AIPC_REG_USA, AIPC_US_TV, AIPC_TV_14, 0, true, true, true},
                      Case{"TV-PG", AIPC_REG_USA, AIPC_US_TV, AIPC_TV_14, 0, true, true, false},
                      Case{"TV-14", AIPC_REG_USA, AIPC_US_TV, AIPC_TV_14, 0, false, true, false},
                      Case{"TV-14", AIPC_REG_USA, AIPC_US_TV, AIPC_TV_14, 0, true, false, false},
                      Case{"TV-PG-V", AIPC_REG_USA, AIPC_US_VIO, AIPC_TV_PG, 0, true, true, true},
                      Case{"TV-PG-D", AIPC_REG_USA, AIPC_US_VIO, AIPC_TV_PG, 0, true, true, false},
                      Case{"TV-Y7-FV", AIPC_REG_USA, AIPC_US_CHILD, AIPC_TV_Y7_FV, 0, true, true, true},
                      Case{"TV-Y7", AIPC_REG_USA, AIPC_US_CHILD, AIPC_TV_Y7_FV, 0, true, true, false},
                      Case{"MPAA-PG-13", AIPC_REG_USA, AIPC_US_MPAA, AIPC_MPAA_PG_13, 0, true, true, true},
                      Case{"MPAA-PG", AIPC_REG_USA, AIPC_US_MPAA, AIPC_MPAA_PG_13, 0, true, true, false},
                      Case{"MPAA-NR", AIPC_REG_USA, AIPC_US_MPAA, AIPC_MPAA_G, 0, true, true, false},
                      Case{"MPAA-NR", AIPC_REG_USA, AIPC_US_MPAA, 0, AIPC_RAT_NR, true, true, true},
                      Case{"MPAA-NA", AIPC_REG_USA, AIPC_US_MPAA, 0, AIPC_RAT_NA, true, true, true},
                      Case{"", AIPC_REG_USA, AIPC_US_TV, 0, AIPC_RAT_UR, true, true, true},
                      Case{"", AIPC_REG_USA, AIPC_US_TV, 0, AIPC_RAT_NR, true, true, false},
                      Case{"CE-14+", AIPC_REG_CANADA, AIPC_CAN_ENG, AIPC_ENG_14, 0, true, true, true},
                      Case{"CE-E", AIPC_REG_CANADA, AIPC_CAN_ENG, AIPC_ENG_CHILD, 0, true, true, false},
                      Case{"TV-G,CF-13+", AIPC_REG_CANADA, AIPC_CAN_FRA, AIPC_FRA_13, 0, true, true, true},
                      Case{"DR-1:1", AIPC_REG_DWNLD_USA, 1, 1, 0, true, true, true},
                      Case{"DR-0:1", AIPC_REG_DWNLD_USA, 1, 1, 0, true, true, false}));

// A preset sets its US limits, stored and in force; the harness's symbols out of range fail.
TEST(AtscParentalSettings, PresetsSetTheirLimitsAndBadValuesAreRefused) {
    (void)kFastTimeScale;
    setenv("ATSC_SIM_CHANNEL_DB", (kavo_test::sourceDir() + "/platform/atsc/data/channels.conf").c_str(), 1);
    ASSERT_EQ(AIFW_init(0), AFW_SUCCESS);
    ASSERT_EQ(ATSC_Service_db_init(), AFW_SUCCESS);
    AIPC_details_t details;
    memset(&details, 0, sizeof details);
    details.pc_preset = AIPC_PRESET_CHILD;
    ASSERT_EQ(AIPC_set_parental_details(&details), AFW_SUCCESS);
    AIPC_dime_t limits;
    memset(&limits, 0, sizeof limits);
    limits.region = AIPC_REG_USA;
    ASSERT_EQ(AIPC_retreive_rating(&limits), AFW_SUCCESS);
    EXPECT_EQ(limits.u.fixed.us.us_tv, static_cast<U32>(AIPC_TV_PG));
    EXPECT_EQ(limits.u.fixed.us.us_mpaa, static_cast<U32>(AIPC_MPAA_PG_13));
    details.pc_enable = 2;
    EXPECT_EQ(AIPC_set_parental_details(&details), AFW_FAILURE);
    // Back to a valid switch value, so the next refusal can only come from the preset.
    details.pc_enable = 0;
    details.pc_preset = 0xFFFFFFFFu;  // a symbol missing from the harness's table
    EXPECT_EQ(AIPC_set_parental_details(&details), AFW_FAILURE);
    BOOL status = 0;
    EXPECT_EQ(AIPC_set_rating_status_unrated_groups(TRUE, 4), AFW_FAILURE);  // the harness's NA
    EXPECT_EQ(AIPC_get_rating_status_unrated_groups(&status, 4), AFW_FAILURE);
    EXPECT_EQ(AIPC_reset_user_ratings(), AFW_SUCCESS);
    // limits.region still holds the US region from the earlier read, so this reads the same limits
    // again after the reset.
    ASSERT_EQ(AIPC_retreive_rating(&limits), AFW_SUCCESS);
    EXPECT_EQ(limits.u.fixed.us.us_tv, 0u);
    // This test has no fixture, so it has to end the middleware itself.
    AIFW_exit();
}

}  // namespace
