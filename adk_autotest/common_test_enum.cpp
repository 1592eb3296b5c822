// Enumeration database: the symbols configuration files may use for numbers. Several
// values differ from the middleware's enumerator of the same name; the value here is the
// one passed on.
#include <stdio.h>
#include <string.h>

#include "common_test.h"

// Translates the symbols of configuration files into the numbers passed to the middleware.
// build_enum_data_base copies the constant rows into this shared table, and get_enum_value then
// searches it from the first row for each symbolic parameter. The build has to come first: on the
// still empty table every non-empty name is unknown. The table is not locked, so it should not be
// rebuilt while another thread looks names up.
enum_value_t enumdatabase[ADK_ENUM_ROWS];

namespace {

struct EnumRow {
    const char* name;
    // Signed so that a row can hold -1, as AIIN_INVALID_DB does. Several names may share a value,
    // since the search goes from name to number only.
    S32 value;
};

const EnumRow kRows[] = {
    {"AICS_SEARCH_DIGITAL", 2},
    {"AICS_AUTO_SEARCH", 1},
    {"AICS_RANGE_SEARCH", 2},
    {"AICS_SEARCH_INVALID", 0},
    {"AICS_SEARCH_ANALOG", 1},
    {"AISRV_GROUP_DIGITAL_TV_SERVICE", 1},
    {"AISRV_FAV_GROUP_1", 16},
    {"true", 1},
    {"false", 0},
    {"AIIN_DB_NO_1", 0},
    {"AIIN_DB_NO_2", 1},
    {"AIIN_DB_NO_3", 2},
    {"AIIN_DB_NO_4", 3},
    {"CABLE_INPUT", 3},
    {"ATSC_INPUT", 2},
    {"ANALOG_ATSC_INPUT", 1},
    {"ANALOG_CABLE_INPUT", 0},
    {"LIST_ALL", 112},
    {"AICN_MAJ_MIN", 2},
    {"AISRV_FAV_GROUP_ALL", 4096},
    {"AICN_NORMAL_CHANNEL_CHANGE", 0},
    {"AISRV_ADD_TO_GROUP", 4},
    {"AISRV_FAV_GROUP_2", 32},
    {"AISRV_FAV_GROUP_3", 64},
    {"AISRV_FAV_GROUP_4", 128},
    {"AISRV_SORTBY_NO", 1},
    {"AISRV_SORTBY_NAME", 2},
    {"AISRV_SORTBY_SERVICE_ID", 3},
    {"AISRV_SRV_GRP_TYPE_DIGITAL_ANALOGE", 17},
    {"AISRV_SRV_GRP_TYPE_ANALOGE_DIGITAL", 9},
    {"AIPC_REG_NONE", 0},
    {"AIPC_REG_USA", 1},
    {"AIPC_REG_CANADA", 2},
    {"AIPC_REG_TAIWAN", 3},
    {"AIPC_REG_SKOREA", 4},
    {"AIPC_REG_DWNLD_USA", 5},
    {"AIPC_RAT_DEFAULT", 0},
    {"AIPC_RAT_UR", 1},
    {"AIPC_RAT_NR", 2},
    {"AIPC_RAT_UR_NR", 3},
    {"AIPC_RAT_NA", 4},
    {"TRUE", 1},
    {"FALSE", 0},
    {"AIPC_ENG_EXEMPT", 0},
    {"AIPC_ENG_CHILD", 1},
    {"AIPC_ENG_8_P", 2},
    {"AIPC_ENG_GENERAL", 3},
    {"AIPC_ENG_PG", 4},
    {"AIPC_ENG_14", 5},
    {"AIPC_ENG_18", 6},
    {"AIPC_FRA_EXEMPT", 0},
    {"AIPC_FRA_ALL", 1},
    {"AIPC_FRA_8_P", 2},
    {"AIPC_FRA_13", 3},
    {"AIPC_FRA_16", 4},
    {"AIPC_FRA_18", 5},
    {"AIPC_US_TV", 0},
    {"AIPC_US_DIA", 1},
    {"AIPC_US_LAN", 2},
    {"AIPC_US_SEX", 3},
    {"AIPC_US_VIO", 4},
    {"AIPC_US_CHILD", 5},
    {"AIPC_US_MPAA", 6},
    {"AIPC_CAN_ENG", 7},
    {"AIPC_CAN_FRA", 8},
    {"AIPC_MPAA_NULL", 0},
    {"AIPC_MPAA_NA", 1},
    {"AIPC_MPAA_G", 2},
    {"AIPC_MPAA_PG", 3},
    {"AIPC_MPAA_R", 4},
    {"AIPC_MPAA_NC_17", 5},
    {"AIPC_MPAA_X", 6},
    {"AIPC_MPAA_NR", 7},
    {"AIPC_TV_NULL", 0},
    {"AIPC_TV_G", 1},
    {"AIPC_TV_PG", 2},
    {"AIPC_TV_14", 3},
    {"AIPC_TV_MA", 4},
    {"AIPC_TV_Y_NULL", 0},
    {"AIPC_TV_Y", 1},
    {"AIPC_TV_Y7", 2},
    {"AIPC_TV_Y7_FV", 3},
    {"region", 1},
    {"AIPC_PRESET_OFF", 0},
    {"AIPC_PRESET_CHILD", 1},
    {"AIPC_PRESET_YOUTH", 2},
    {"AIPC_PRESET_ADULT", 3},
    {"AIPC_PRESET_CUSTOM", 4},
    {"PARENTAL_PROGRAM_SUB_BLOCK", 0},
    {"PARENTAL_BLOCK_UNRATED", 1},
    {"STR_ID_LOCK", 0},
    {"AIIN_INVALID_DB", -1},
    {"AIIN_NTSC_DB", 1},
    {"AIIN_ATSC_T_DB", 2},
    {"AIIN_QAM_OC_DB", 3},
    {"AIIN_NTSC_C_DB", 4},
    {"AIIN_TOTAL_DB", 5},
    {"AIST_TIMEZONE_GMT", 2},
    {"AIST_TIMEZONE_CST", 6},
    {"AIFE_TUNER0", 1},
    {"AIFE_8VSB", 64},
    {"AIFE_TUNER_6_MHZ_BW", 1},
    {"AIFE_TUNER_7_MHZ_BW", 2},
    {"AIFE_TUNER_8_MHZ_BW", 3},
    {"VHAL_DFMT_MPEG1", 1},
    {"VHAL_DFMT_MPEG2", 2},
    {"VHAL_DFMT_H264", 4},
    {"VHAL_DFMT_HEVC", 8},
    {"FEHAL_MOD_QAM", 1},
    {"FEHAL_MOD_VSB", 2},
};

// The build loop below has no bounds check of its own and relies on this one. A table filled to
// exactly 200 rows would still pass, but an empty text would then find no unfilled row and give -1
// instead of 0.
static_assert(sizeof kRows / sizeof kRows[0] <= ADK_ENUM_ROWS, "enumeration database too small");

}  // namespace

void build_enum_data_base(void) {
    // Leaves every row after the copied ones with an empty, terminated name, which the search can
    // compare without harm, and makes a repeated build give the same table.
    memset(enumdatabase, 0, sizeof enumdatabase);
    for (size_t i = 0; i < sizeof kRows / sizeof kRows[0]; ++i) {
        // Holds names of up to 49 characters, the same limit as a parameter. A longer name would
        // be cut here and its full spelling would never match.
        snprintf(enumdatabase[i].enum_string, sizeof enumdatabase[i].enum_string, "%s", kRows[i].name);
        // The conversion keeps the bits: -1 is stored as 4294967295, while 64 stays 64.
        enumdatabase[i].enum_value = static_cast<U32>(kRows[i].value);
    }
}

// Exact, case-sensitive; the first equal row wins, so an empty text matches the first
// unfilled row (value 0). A name not in the database gives -1 (all bits set).
U32 get_enum_value(const I8* data_array) {
    // Unfilled rows are searched too. With 110 rows filled, an empty parameter stops at index 110
    // and returns 0, while an unknown name is compared with all 200. Digits are not parsed, so
    // "64" counts as an unknown name.
    for (U32 i = 0; i < ADK_ENUM_ROWS; ++i)
        if (strcmp(enumdatabase[i].enum_string, data_array) == 0) return enumdatabase[i].enum_value;
    // The same value as the AIIN_INVALID_DB row gives, so a caller cannot tell that symbol from an
    // unknown one.
    return static_cast<U32>(-1);
}
