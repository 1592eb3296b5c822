// Views into the kit for its tests (not part of the kit's interface).
#pragma once

#include "vtapi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Samples the engine has produced for the handle's open text, -1 when none is open. */
long VTKIT_ProducedSamples(VTAPI_HANDLE* handle);
/* 1 while the engine thread of the handle's open text is still synthesising. */
int VTKIT_EngineRunning(VTAPI_HANDLE* handle);
/* Open texts in existence in the process (closed ones are freed at once). */
int VTKIT_OpenTexts(void);

#ifdef __cplusplus
}
#endif
