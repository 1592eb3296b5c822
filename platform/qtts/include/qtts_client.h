/* Client functions of the speech transport library (libqtts.so): one handle per connection
   to the speech service. Every function returns 0 on success and a negative QTTS_ERR_* code
   on failure (QTTS_ERR_INVALID for a null or destroyed handle). */
#pragma once

#include "qtts_protocol.h"
#include "qtts_status.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qtts_client* qtts_handle;

/* Called on the library's thread for every notification of the connection: type and value as
   the service sends them (enum qtts_notification; other codes are passed on as they come).
   The result is ignored. The callback may call qtts_destroy on its own handle. */
typedef int (*qtts_callback)(void* user, unsigned type, int value);

typedef struct qtts_params {
    void* user;
    qtts_callback callback;
} qtts_params;

typedef struct qtts_sentence {
    unsigned mid;
    unsigned type;
    union {
        const char* text; /* QTTS_SAY_SPEAK: NUL-terminated */
        unsigned ms;      /* QTTS_SAY_SILENCE */
    };
} qtts_sentence;

/* Opens a connection; null when the service is unreachable or has no free slot. */
qtts_handle qtts_create(const qtts_params* params);
/* command[0] = command number (enum qtts_command_code), command[1] = value. Returns the
   service's answer: the current value for the get commands, the value now in force for the set
   commands (never negative for the service's settings); a negative QTTS_ERR_* code on failure. */
int qtts_command(qtts_handle handle, const int* command);
/* QTTS_ERR_REFUSED when the service's speech queue is full: try again once some was said. */
int qtts_say(qtts_handle handle, const qtts_sentence* sentence);
/* Closes the connection; no callback runs once it has returned (unless it is called from the
   callback itself). */
int qtts_destroy(qtts_handle handle);

#ifdef __cplusplus
}
#endif
