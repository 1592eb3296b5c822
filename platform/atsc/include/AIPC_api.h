/* Parental control and rating region tables (AIPC_): the viewer's rating limits per region,
 * the block of unrated programmes, the programme-block switch and the rating region tables
 * (the fixed US and Canadian ones and the one a stream downloads). */
#ifndef AIPC_API_H
#define AIPC_API_H

#include "atsc_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    AIPC_PRESET_OFF = 0,
    AIPC_PRESET_CHILD = 1,
    AIPC_PRESET_YOUTH = 2,
    AIPC_PRESET_ADULT = 3,
    AIPC_PRESET_CUSTOM = 4
} AIPC_preset_mode_t;

typedef enum {
    AIPC_REG_NONE = 0,
    AIPC_REG_USA = 1,
    AIPC_REG_CANADA = 2,
    AIPC_REG_TAIWAN = 3,
    AIPC_REG_SKOREA = 4,
    AIPC_REG_DWNLD_USA = 5 /* the region of the downloaded rating region table */
} AIPC_region_list_t;

/* Dimension numbers of AIPC_rating_encode. */
typedef enum {
    AIPC_US_TV = 0,
    AIPC_US_DIA = 1,
    AIPC_US_LAN = 2,
    AIPC_US_SEX = 3,
    AIPC_US_VIO = 4,
    AIPC_US_CHILD = 5,
    AIPC_US_MPAA = 6,
    AIPC_CAN_ENG = 7,
    AIPC_CAN_FRA = 8
} AIPC_dimen_all_t;

/* Levels. A limit "locks from" a level: programmes rated at it or above are blocked; 0
 * locks nothing. The content dimensions (dialogue, language, sex, violence) lock from a
 * TV level: a programme carrying that content letter at the level or above is blocked. */
typedef enum { AIPC_TV_NULL = 0, AIPC_TV_G = 1, AIPC_TV_PG = 2, AIPC_TV_14 = 3, AIPC_TV_MA = 4 } AIPC_tv_rating_t;
typedef enum { AIPC_TV_Y_NULL = 0, AIPC_TV_Y = 1, AIPC_TV_Y7 = 2, AIPC_TV_Y7_FV = 3 } AIPC_tv_child_rating_t;
/* The middleware's MPAA levels include PG-13 (the harness's table has no PG-13, so its
 * AIPC_MPAA_R is 4 where this one is 5). */
typedef enum {
    AIPC_MPAA_NULL = 0,
    AIPC_MPAA_NA = 1,
    AIPC_MPAA_G = 2,
    AIPC_MPAA_PG = 3,
    AIPC_MPAA_PG_13 = 4,
    AIPC_MPAA_R = 5,
    AIPC_MPAA_NC_17 = 6,
    AIPC_MPAA_X = 7,
    AIPC_MPAA_NR = 8
} AIPC_mpaa_rating_t;
typedef enum {
    AIPC_ENG_EXEMPT = 0,
    AIPC_ENG_CHILD = 1,
    AIPC_ENG_8_P = 2,
    AIPC_ENG_GENERAL = 3,
    AIPC_ENG_PG = 4,
    AIPC_ENG_14 = 5,
    AIPC_ENG_18 = 6
} AIPC_can_eng_rating_t;
typedef enum {
    AIPC_FRA_EXEMPT = 0,
    AIPC_FRA_ALL = 1,
    AIPC_FRA_8_P = 2,
    AIPC_FRA_13 = 3,
    AIPC_FRA_16 = 4,
    AIPC_FRA_18 = 5
} AIPC_can_fra_rating_t;

/* Unrated groups: bits of programmes without a usable rating. UR: no rating at all; NR: rated
 * "not rated" (MPAA NR); NA: rated "not applicable" (MPAA N/A). The harness's table numbers
 * NA 4; here 4 is no group. */
typedef enum {
    AIPC_RAT_DEFAULT = 0,
    AIPC_RAT_UR = 1,
    AIPC_RAT_NR = 2,
    AIPC_RAT_UR_NR = 3,
    AIPC_RAT_NA = 8
} AIPC_rating_group_t;

typedef struct {
    U32 pc_preset; /* AIPC_preset_mode_t */
    U32 pc_reg_id; /* AIPC_region_list_t: the viewer's region */
    U8 pc_reg_val;
    U8 pc_rated;  /* read back only: 1 while the programme on air is blocked by its rating */
    U8 pc_enable; /* 1: programmes are blocked by their ratings */
} AIPC_details_t;

#define AIPC_DWN_ROWS 64   /* dimensions of a downloaded region */
#define AIPC_DWN_LEVELS 15 /* levels per dimension */

typedef struct {
    U32 us_tv, us_dia, us_lan, us_sex, us_vio, us_child, us_mpaa;
} AIPC_us_rating_t;

typedef struct {
    U32 can_eng, can_fra;
} AIPC_can_rating_t;

/* The rating limits of one region. */
typedef struct {
    U32 region; /* AIPC_region_list_t */
    union {
        struct {
            AIPC_us_rating_t us;
            AIPC_can_rating_t can; /* follows the US record */
        } fixed;
        U8 dwn_mem[AIPC_DWN_ROWS][AIPC_DWN_LEVELS]; /* 1: that level of that dimension is blocked */
    } u;
} AIPC_dime_t;

typedef struct {
    U32 region;
    multiple_lang_t regionName;
} AIPC_region_list_details_t;

typedef struct {
    multiple_lang_t abbr_rating_value;
    multiple_lang_t rating_value;
} AIPC_rating_level_text_t;

AFW_errors_t AIPC_get_parental_details(AIPC_details_t* details);
/* Fails for a preset, region or enable out of range. A preset other than off and custom
 * sets its US limits (stored and in force). */
AFW_errors_t AIPC_set_parental_details(AIPC_details_t* details);
/* status 1 blocks the group(s), 0 lets them through; the group is UR, NR, UR_NR or NA. */
AFW_errors_t AIPC_set_rating_status_unrated_groups(BOOL status, U32 group);
/* *status 1 when every group named is blocked. */
AFW_errors_t AIPC_get_rating_status_unrated_groups(BOOL* status, U32 group);

/* Stored limits of rating->region: USA, Canada and none fill the US and Canadian records,
 * the downloaded region its rows (once its table is received). */
AFW_errors_t AIPC_retreive_rating(AIPC_dime_t* rating);
/* Sets (state 1) or clears (state 0) one limit in the record; fails for a dimension of
 * another region or a level the dimension does not have. For the downloaded region the
 * dimension and level name a row and column of dwn_mem. */
AFW_errors_t AIPC_rating_encode(AIPC_dime_t* rating, U32 dimension, U32 value, BOOL state);
/* Stores the record's limits for its region; they are in force after AIPC_store_all. */
AFW_errors_t AIPC_store_rating(AIPC_dime_t rating);
/* Puts every stored limit in force. */
AFW_errors_t AIPC_store_all(void);
/* Clears every limit, stored and in force. */
AFW_errors_t AIPC_reset_user_ratings(void);

/* Rating region tables of a digital database (2 ATSC air, 3 cable): the downloaded region
 * first once its table has come, then USA and Canada. *count in: room in `regions`. */
AFW_errors_t AIPC_get_RRT_regions(U32 db_no, U32* count, U32* regions);
AFW_errors_t AIPC_get_RRT_details(U32 db_no, U32 region, AIPC_region_list_details_t* details);
AFW_errors_t AIPC_num_of_dimension(U32 db_no, U32 region, U32* dimensions);
AFW_errors_t AIPC_dimension_name(U32 db_no, U32 region, U32 dimension, multiple_lang_t* name, U32* levels);
/* Texts of one level of a region's dimension; `reserved` is not used. */
AFW_errors_t AIPC_get_rating_value_text(S32 reserved, U32 region, U32 dimension, U32 level,
                                        AIPC_rating_level_text_t* text);

#ifdef __cplusplus
}
#endif
#endif
