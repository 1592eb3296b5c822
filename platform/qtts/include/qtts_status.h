// Result codes of the speech transport. Transaction results at or above -1 come from the
// receiving side's onTransact; the transport's own failures are all below -1.
#pragma once

#define QTTS_OK 0
#define QTTS_ERR_INVALID (-1)  /* null or destroyed handle, bad argument (client functions) */
#define QTTS_ERR_NO_PORT (-2)  /* nobody serves the named port */
#define QTTS_ERR_IO (-3)       /* the peer went away or the socket failed mid-transaction */
#define QTTS_ERR_TOO_BIG (-4)  /* message above the transport limit, or reply above the room given */
#define QTTS_ERR_PROTOCOL (-5) /* malformed frame */
#define QTTS_ERR_BAD_NAME (-6) /* port name unusable, or runtime directory unusable */
#define QTTS_ERR_REFUSED (-7)  /* the service did not take the request (its queue is full) */

/* Largest data part of one message, either way. */
#define QTTS_MAX_MESSAGE (1u << 20)
