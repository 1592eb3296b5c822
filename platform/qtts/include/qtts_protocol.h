/* The speech service protocol, shared by the service, the client library, the console, the
   tests and the benches: port names, transaction codes, commands, notifications, sizes and
   the "key:value;" fields of the open request and reply.

   Service port QTTS_SERVICE_PORT:
     QTTS_CODE_OPEN   request "pid:<decimal>;" (may be empty); reply "in:%s;out:%s;id:%p;en:%d;vb:%d;"
                      (request port, notification port, connection id, enable, verbosity);
                      result 0, or 1 when no slot is free.
     QTTS_CODE_CLOSE  request: the connection id (32-bit word); result 0.
   Request port of a connection ("qtts.cnn.inp.<slot>"):
     QTTS_CODE_SENTENCE  words mid, type (qtts_sentence_type), then the text with its NUL or the
                         silence length in ms; result 0, or QTTS_RESULT_REFUSED when the speech
                         queue is full or the request comes from another process.
     QTTS_CODE_COMMAND   words command, value; reply words command, answer.
   Notification port of the client ("qtts.cnn.out.<slot>"): code = type, words type, value.
   All words are 32-bit, little-endian. */
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QTTS_SERVICE_PORT "qtts.srv"
#define QTTS_REQUEST_PORT_PREFIX "qtts.cnn.inp"
#define QTTS_NOTIFY_PORT_PREFIX "qtts.cnn.out"

/* Room a client gives the open reply: the longest reply is well below it. */
#define QTTS_OPEN_REPLY_ROOM 256u
/* Longest silence a client may ask for; longer ones are cut to it. */
#define QTTS_MAX_SILENCE_MS 60000u
/* Result of a sentence the service did not take (queue full, or not the owner's request). */
#define QTTS_RESULT_REFUSED 1

enum qtts_service_code { QTTS_CODE_OPEN = 0, QTTS_CODE_CLOSE = 1 };
enum qtts_request_code { QTTS_CODE_SENTENCE = 0, QTTS_CODE_COMMAND = 1 };

enum qtts_sentence_type { QTTS_SAY_SPEAK = 0, QTTS_SAY_SILENCE = 1, QTTS_SAY_FLUSH = 2 };

enum qtts_command_code {
    QTTS_CMD_SET_SPEED = 0,
    QTTS_CMD_SET_LANG = 1,
    QTTS_CMD_SET_ENABLE = 2,
    QTTS_CMD_SET_VERBOSITY = 3,
    QTTS_CMD_GET_SPEED = 4,
    QTTS_CMD_GET_LANG = 5,
    QTTS_CMD_GET_ENABLE = 6,
    QTTS_CMD_GET_VERBOSITY = 7,
    QTTS_CMD_SET_VOLUME = 8,
    QTTS_CMD_GET_VOLUME = 9,
    QTTS_CMD_COUNT = 10
};

/* Notification types, in the order of the codes on the wire. */
enum qtts_notification {
    QTTS_NOTE_SAYING = 0,
    QTTS_NOTE_SAID = 1,
    QTTS_NOTE_STOPPED = 2,
    QTTS_NOTE_VERBOSITY = 3,
    QTTS_NOTE_CAPABILITIES = 4,
    QTTS_NOTE_PROPERTIES = 5
};

/* Name of a command as the service logs it ("set_speed" ...); null above QTTS_CMD_GET_VOLUME. */
const char* qtts_command_name(unsigned command);

/* Copies the text between the first "key" in text[0..size) and the next ";" into out (at most
   outSize - 1 characters, NUL-terminated; text need not be terminated). Returns 0 when found,
   -1 otherwise (out is then empty). */
int qtts_field(const char* text, size_t size, const char* key, char* out, size_t outSize);

#ifdef __cplusplus
}
#endif
