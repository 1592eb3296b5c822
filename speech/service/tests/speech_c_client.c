/* A client application of the speech service written against qtts_client.h, driven line by
   line on standard input so tests can play a user's program (and its bad days):
     open | close | say MID TEXT | silence MID MS | flush MID | cmd NUMBER VALUE
     slow MS          every callback from now on takes MS ms
     close-on SAID    the callback that reports MID SAID as said calls qtts_destroy itself
     quit
   Every result and every notification is printed as one line:
     "open ok" / "open failed", "say MID = RC", "cmd N V = RC", "closed = RC",
     "note TYPE VALUE", "closed in callback = RC". */
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <time.h>

#include "qtts_client.h"

static _Atomic(qtts_handle) g_handle;
static atomic_int g_slow_ms;
static atomic_int g_close_on = -1;

static void pause_ms(int ms) {
    struct timespec t = {ms / 1000, (long)(ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0) {}
}

static int on_notification(void* user, unsigned type, int value) {
    (void)user;
    printf("note %u %d\n", type, value);
    if (g_slow_ms > 0) pause_ms(g_slow_ms);
    if (type == QTTS_NOTE_SAID && value == g_close_on) {
        int rc = qtts_destroy(g_handle);
        printf("closed in callback = %d\n", rc);
    }
    return 0;
}

int main(int argc, char** argv) {
    char line[4096];
    qtts_params params = {NULL, on_notification};
    if (argc > 1) prctl(PR_SET_NAME, argv[1]);
    setvbuf(stdout, NULL, _IOLBF, 0);
    while (fgets(line, sizeof line, stdin)) {
        line[strcspn(line, "\n")] = '\0';
        char* rest = strchr(line, ' ');
        if (rest) *rest++ = '\0';
        if (!strcmp(line, "open")) {
            g_handle = qtts_create(&params);
            printf(g_handle ? "open ok\n" : "open failed\n");
        } else if (!strcmp(line, "close")) {
            printf("closed = %d\n", qtts_destroy(g_handle));
        } else if (!strcmp(line, "say") && rest) {
            qtts_sentence s;
            memset(&s, 0, sizeof s);
            s.mid = (unsigned)strtoul(rest, &rest, 10);
            s.type = QTTS_SAY_SPEAK;
            s.text = *rest ? rest + 1 : "";
            printf("say %u = %d\n", s.mid, qtts_say(g_handle, &s));
        } else if ((!strcmp(line, "silence") || !strcmp(line, "flush")) && rest) {
            qtts_sentence s;
            memset(&s, 0, sizeof s);
            s.mid = (unsigned)strtoul(rest, &rest, 10);
            s.type = line[0] == 's' ? QTTS_SAY_SILENCE : QTTS_SAY_FLUSH;
            s.ms = (unsigned)strtoul(rest, NULL, 10);
            printf("%s %u = %d\n", line, s.mid, qtts_say(g_handle, &s));
        } else if (!strcmp(line, "cmd") && rest) {
            int command[2];
            command[0] = (int)strtol(rest, &rest, 10);
            command[1] = (int)strtol(rest, NULL, 10);
            printf("cmd %d %d = %d\n", command[0], command[1], qtts_command(g_handle, command));
        } else if (!strcmp(line, "slow") && rest) {
            g_slow_ms = atoi(rest);
        } else if (!strcmp(line, "close-on") && rest) {
            g_close_on = atoi(rest);
        } else if (!strcmp(line, "quit")) {
            break;
        }
    }
    return 0;
}
