/* Service list (AISRV_, ACSRV_): the channel database by database number, group and flags.
 * Database N holds the services of input N (0 analogue cable, 1 analogue air, 2 ATSC air,
 * 3 cable QAM). */
#ifndef AISRV_API_H
#define AISRV_API_H

#include "atsc_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define AISRV_MAX_DB 4

typedef enum {
    AISRV_SERVICE_POSITION_FIRST = 0,
    AISRV_SERVICE_POSITION_LAST = 1,
    AISRV_SERVICE_POSITION_NEXT = 2,
    AISRV_SERVICE_POSITION_PREV = 3
} AISRV_service_position_t;

typedef enum {
    AISRV_ADD_TO_GROUP = 4,
    AISRV_DELETE_FROM_GROUP = 5,
    AISRV_ADD_SERVICE = 6,
    AISRV_DELETE_SERVICE = 7,
    AISRV_UPDATE_SERVICE = 8
} AISRV_request_type_t;

typedef enum {
    AISRV_FTA_FLAG = 1,
    AISRV_SCRAMBLE_FLAG = 2,
    AISRV_LOCK_FLAG = 4,
    AISRV_SKIP_FLAG = 8,
    AISRV_SPECIAL_ACCESS_FLAG = 16,
    AISRV_USRDELETED_FLAG = 32,
    AISRV_INACTIVE_CHANNEL_FLAG = 64,
    AISRV_TSDELETED_FLAG = 128
} AISRV_flags_t;

/* An update carrying these three flags together is the user's delete request. */
#define AISRV_USER_DELETE_REQUEST_FLAGS (AISRV_FTA_FLAG | AISRV_SCRAMBLE_FLAG | AISRV_LOCK_FLAG)

typedef enum {
    AISRV_GROUP_DIGITAL_TV_SERVICE = 1,
    AISRV_GROUP_AUDIO_SERVICE = 2,
    AISRV_GROUP_DATA_SERVICE = 4,
    AISRV_GROUP_ALL_DIGITAL = 7,
    AISRV_GROUP_ANALOG_SERVICE = 8,
    AISRV_FAV_GROUP_1 = 16,
    AISRV_FAV_GROUP_2 = 32,
    AISRV_FAV_GROUP_3 = 64,
    AISRV_FAV_GROUP_4 = 128,
    AISRV_FAV_GROUP_5 = 256,
    AISRV_FAV_GROUP_6 = 512,
    AISRV_FAV_GROUP_7 = 1024,
    AISRV_FAV_GROUP_8 = 2048,
    AISRV_FAV_GROUP_ALL = 4096,  /* every service of the database */
    AISRV_FREQUENCY_GROUP = 8192 /* the services on the frequency given with the query */
} AISRV_fav_group_t;
#define AISRV_FAV_GROUP_MASK 0x0FF0u

typedef enum {
    AISRV_ANALOG_TELEVISION = 0,
    AISRV_DIGITAL_TELEVISION = 1,
    AISRV_DIGITAL_AUDIO = 2,
    AISRV_DIGITAL_DATA = 3
} AISRV_service_type_t;

typedef enum { AISRV_SORTBY_NO = 1, AISRV_SORTBY_NAME = 2, AISRV_SORTBY_SERVICE_ID = 3 } AISRV_sort_type_t;

/* Which services a query sees: all bits of positive_flag set, no bit of negative_flag set. */
typedef struct {
    U32 positive_flag;
    U32 negative_flag;
} AISRV_flag_settings_t;

typedef struct {
    U16 db_no;
    U32 service_rec; /* unique key of the service within the middleware */
    U32 source_id;
    U16 major_no;
    U16 minor_no;
    U16 program_no;
} AISRV_service_id_t;

typedef struct AISRV_service_info_s {
    AISRV_service_id_t srv_id;
    U32 service_rec;
    U8 db_no;
    U16 major_no;
    U16 minor_no;
    U32 fav_group;    /* favourite-group bits (AISRV_FAV_GROUP_1..8) */
    U32 service_flag; /* AISRV_flags_t bits */
    U32 service_type; /* AISRV_service_type_t */
    U32 frequency;    /* kHz */
    multiple_lang_t service_name;
} AISRV_service_info_t;

/* Listing from `position` (FIRST, LAST, or NEXT/PREV of `ref`): *count in = entries of
 * `list`, out = entries filled. Fails when nothing matches. */
AFW_errors_t AISRV_get_n_services(U8 db_no, U32 group, U32 position, AISRV_flag_settings_t* flags, U32 frequency,
                                  AISRV_service_info_t* ref, U32* count, AISRV_service_info_t* list);
AFW_errors_t AISRV_get_total_services(U8 db_no, U32 group, AISRV_flag_settings_t* flags, U32 frequency, U32* total);
AFW_errors_t AISRV_get_service_by_no(U8 db_no, U16 major, U16 minor, AISRV_flag_settings_t* flags, U32 group,
                                     AISRV_service_info_t* out);
AFW_errors_t AISRV_modify_group(U32 request, U32 group, AISRV_service_info_t* service);
AFW_errors_t AISRV_sort_services(U8 db_no, U32 sort_type, BOOL ascending);

AFW_errors_t ACSRV_get_default_flag_settings(AISRV_flag_settings_t* flags);
AFW_errors_t ACSRV_modify_service(U32 request, AISRV_service_info_t* service);

#ifdef __cplusplus
}
#endif
#endif
