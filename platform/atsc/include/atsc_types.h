/* Basic types shared by every family of the ATSC middleware interface. */
#ifndef ATSC_TYPES_H
#define ATSC_TYPES_H

#include <stdint.h>

typedef uint8_t U8;
typedef uint16_t U16;
typedef uint32_t U32;
typedef int32_t S32;
typedef int16_t S16;
typedef char I8;
typedef uint8_t UI8;
typedef uint16_t UI16;
typedef uint32_t UI32;
typedef uint32_t BOOL; /* 32-bit, 0 or 1 */

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

/* Status of every middleware call: 0 success, anything else a failure. Channel changes
 * may also return a channel code made of the AFW_CHANNEL_ bits. */
typedef S32 AFW_errors_t;
#define AFW_SUCCESS 0
#define AFW_FAILURE (-1)
#define AFW_CHANNEL_RATED 0x10
#define AFW_CHANNEL_LOCKED 0x100
#define AFW_CHANNEL_TUN_REQUIRED 0x1000

/* Text handed back by the middleware into storage the caller provides: srv_name points
 * at `length` bytes; the middleware writes at most that many and never changes `length`. */
typedef struct {
    I8* srv_name;
    U32 length;
    U32 encoding_format;
} multiple_lang_t;

typedef struct {
    U16 year;
    U8 month; /* 1..12 */
    U8 date;  /* 1..31 */
    U8 hrs;
    U8 mins;
    U8 secs;
} local_time_t;

#endif
