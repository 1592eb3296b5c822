/* Voice kit: text to 16 kHz signed 16-bit mono PCM, handed out in buffers while the engine
 * synthesises. One kit per process; every call is safe from any thread.
 *
 * Typical use:
 *   VTAPI_Init4Embedded("<data>/data/vtpath.ini");
 *   engine = VTAPI_GetEngine("paul", "m16"); VTAPI_LoadEngine(engine);
 *   h = VTAPI_CreateHandle(); VTAPI_SetEngineHandle(h, engine);
 *   VTAPI_SetAttr(h, VTAPI_ATTR_SPEED, 170); VTAPI_SetOutputBuffer(h, VTAPI_OUTPUT_BUFFER);
 *   VTAPI_BufferOpen(h, text, -1, 0, 10000);
 *   while ((bytes = VTAPI_GetBuffer(h, &buf)) > 0) { use(buf, bytes); VTAPI_FreeBuffer(buf); }
 *   VTAPI_BufferClose(h); VTAPI_ReleaseHandle(h); VTAPI_Exit();
 */
#ifndef VTAPI_H
#define VTAPI_H

#ifdef __cplusplus
extern "C" {
#endif

/* Results: 0 success, negative failure. */
#define VTAPI_SUCCESS 0
#define VTAPI_ERR_NOT_INITIALIZED -1 /* no path file has been read */
#define VTAPI_ERR_INVALID_ARG -2     /* null or unknown handle or engine, bad attribute or value */
#define VTAPI_ERR_PATH_FILE -3       /* path file missing, unreadable or malformed */
#define VTAPI_ERR_ENGINE_DATA -4     /* the engine's data could not be loaded */
#define VTAPI_ERR_ENGINE_VOICE -5    /* the engine has no voice of that name */
#define VTAPI_ERR_NOT_LOADED -6      /* the handle's engine is not loaded */
#define VTAPI_ERR_ALREADY_OPEN -7    /* the handle already has an open text */
#define VTAPI_ERR_NOT_OPEN -8        /* the handle has no open text */
#define VTAPI_ERR_BUSY -9            /* another handle's text is open (one text at a time) */
#define VTAPI_ERR_SYNTHESIS -10      /* the engine failed while synthesising */
#define VTAPI_ERR_NO_MEMORY -11

/* Size of each text buffer given to VTAPI_GetEngineInfoField, terminating NUL included. */
#define VTAPI_INFO_FIELD_SIZE 32

/* Attributes (VTAPI_SetAttr), read when a text is opened. */
#define VTAPI_ATTR_SPEED 1     /* speaking rate in words per minute, 80 to 450; default 170 */
#define VTAPI_ATTR_READ_MODE 3 /* accepted (any value); no effect on this engine */
#define VTAPI_ATTR_COMMA_PAUSE                                                             \
    5                            /* pause after a comma followed by a space, ms, 0 to 5000 \
                                    (0: the engine's own short pause); default 0 */
#define VTAPI_ATTR_PAREN_CHARS 6 /* accepted (any value); no effect on this engine */

/* Output modes (VTAPI_SetOutputBuffer). */
#define VTAPI_OUTPUT_BUFFER 0 /* PCM through VTAPI_GetBuffer */

/* PCM format of every buffer. */
#define VTAPI_SAMPLE_RATE 16000

typedef struct VTAPI_ENGINE VTAPI_ENGINE; /* an installed voice */
typedef struct VTAPI_HANDLE VTAPI_HANDLE; /* one synthesis channel */

/* Reads the path file (format: ttsdata/data/vtpath.ini in the kit's sources). Replaces the
 * installed voices of an earlier call; handles of an earlier call stay usable only if their
 * engine is installed again under the same name and type. */
int VTAPI_Init4Embedded(const char* pathFile);

VTAPI_ENGINE* VTAPI_GetFirstInstalledEngine(void);
/* Copies the engine's name and type into two buffers of VTAPI_INFO_FIELD_SIZE bytes. */
int VTAPI_GetEngineInfoField(VTAPI_ENGINE* engine, char* name, char* type);
/* The installed voice of that name and type, or null. */
VTAPI_ENGINE* VTAPI_GetEngine(const char* name, const char* type);
/* Loads the engine data and checks the voice; 0 or a VTAPI_ERR_ code. */
int VTAPI_LoadEngine(VTAPI_ENGINE* engine);

VTAPI_HANDLE* VTAPI_CreateHandle(void);
int VTAPI_SetEngineHandle(VTAPI_HANDLE* handle, VTAPI_ENGINE* engine);
int VTAPI_SetAttr(VTAPI_HANDLE* handle, int attribute, int value);
int VTAPI_SetOutputBuffer(VTAPI_HANDLE* handle, int mode);

/* Starts synthesising text (length in bytes, or -1 when NUL-terminated; flags must be 0).
 * Buffers hold at most frameSize samples. When the process exports
 *   char* ProcHashTag(const char*)   (result released with free)
 * the engine reads that function's rewrite of the text instead of the text itself. */
int VTAPI_BufferOpen(VTAPI_HANDLE* handle, const char* text, int length, int flags, int frameSize);
/* Waits for the next buffer of the open text. Returns its size in bytes and sets *buffer
 * (release it with VTAPI_FreeBuffer), 0 at the end of the text, or a negative VTAPI_ERR_. */
int VTAPI_GetBuffer(VTAPI_HANDLE* handle, void** buffer);
void VTAPI_FreeBuffer(void* buffer);
/* Stops the synthesis (within one engine chunk) and drops what was not handed out. */
int VTAPI_BufferClose(VTAPI_HANDLE* handle);
int VTAPI_ReleaseHandle(VTAPI_HANDLE* handle);

/* Closes every handle and forgets the installed voices. */
void VTAPI_Exit(void);

#ifdef __cplusplus
}
#endif

#endif /* VTAPI_H */
