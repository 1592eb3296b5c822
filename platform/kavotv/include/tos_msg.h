/* Platform message service: notifications delivered to registered callbacks. */
#ifndef TOS_MSG_H
#define TOS_MSG_H

#ifdef __cplusplus
extern "C" {
#endif

/* Notification code of an error report: data1 = process id, data2 = error code. */
#define CMD_UI_NOTIFY_ERROR_CODE 9999

typedef struct {
    int msg; /* notification code */
    int data1;
    int data2;
    void* data;   /* optional payload, valid during the callback only; NULL when none */
    int datasize; /* payload size in bytes */
} st_msg_notify_t;

/* Called on the message service's thread of this process (started by sbinder_start). */
typedef int (*tos_msg_callback_t)(st_msg_notify_t* msgs, void* userdata);

/* Adds a callback for every notification; 0 on success, -1 for a null callback or a full table. */
int tos_msg_add_callback(tos_msg_callback_t callback, void* userdata);

#ifdef __cplusplus
}
#endif

#endif
