/* Connects this process to the platform's message service and starts the thread that
 * delivers its notifications. Returns 0 when connected (also when already started). */
#ifndef SBINDER_H
#define SBINDER_H

#ifdef __cplusplus
extern "C" {
#endif

int sbinder_start(void);

#ifdef __cplusplus
}
#endif

#endif
