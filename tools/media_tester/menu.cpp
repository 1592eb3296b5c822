/*
 * Prints the key help to standard output in one block and flushes it, reading no player state, so
 * it shows the same text whatever mode or slot is active.
 */
#include <stdio.h>

#include "media_tester.h"

void print_menu(void) {
    printf("**************************************** MENU **************************************************\n");
    // Exactly one space may stand between the URIs: a line with three parts is refused. A later
    // line with a single URI goes back to single mode.
    printf("** NOTE: If you input two URIs, please separate them with a space(' ').                       **\n");
    printf("**       Under dual-decoder test, two pipelines will start & quit together                    **\n");
    printf("**                                                                                            **\n");
    printf("** (Key input \"http:///...\" or \"file:///...\" to set URI directly.)                        **\n");
    printf("**                                                                                            **\n");
    printf("**    ------------Only valid under dual-decoder test mode-------------                        **\n");
    // Outside dual-decoder mode this key and the next one only print an "INVALID input" message.
    printf("***** '0' or '1' to switch the pipeline.                                                   *****\n");
    // The swap needs one pipeline playing and the other paused; with both slots empty it is
    // refused.
    printf("***** 'a' or 'A' to alter the states of two pipelines.                                     *****\n");
    printf("**    ----------------------------------------------------------------                        **\n");
    printf("***** 'b' or 'B' to play the pipeline.                                                     *****\n");
    printf("***** 'p' or 'P' to pause the pipeline.                                                    *****\n");
    printf("***** 'r' or 'R' to resume the pipeline.                                                   *****\n");
    printf("***** 's' or 'S' to stop the pipeline.                                                     *****\n");
    // Lines of six or more characters are taken as URI input, so "x-0.2" is read as a command but
    // "x-0.25" is not.
    printf("***** 'x' or 'X' to set speed to the pipeline. (EXample: x2, x4, x8... or x-2, x-4, x-8...)*****\n");
    printf("***** 'o' or 'O' to only set speed to the pipeline. (EXample: x2, x4, x8... or x-2, x-4, x-8...)*****\n");
    printf("***** '>' jump +10 position.                                                               *****\n");
    printf("***** '<' jump -10 position.                                                               *****\n");
    // The text is a printf format, so a percent sign has to be doubled to print once.
    printf("***** '+' increase 10%% volume.                                                             *****\n");
    printf("***** '-' decrease 10%% volume.                                                             *****\n");
    // While enabled, cb_print_position rewrites the time line at each 400 ms tick.
    printf("***** 'e' or 'E' to enable/disable the video current time.                                 *****\n");
    printf("***** 'g' or 'G' to get stream no. and current stream.                                     *****\n");
    printf("***** 'c' or 'C' to switch audio stream(EXample: c2, c3...)                                *****\n");
    printf("***** 't' or 'T' to switch subtitle stream(EXample: t2, t3...)                             *****\n");
    printf("***** 'm' or 'M' to mute unmute stream(EXample: m1, m0...)                                 *****\n");
    // The batch test waits for "'q' or 'Q' to quit." as the sign that a command's output is
    // complete, so keep this wording and its place near the end.
    printf("***** 'q' or 'Q' to quit.                                                                  *****\n");
    printf("************************************************************************************************\n");
    // Standard output is fully buffered when it is a pipe; without the flush a program reading it
    // could wait for a menu that is still in the buffer.
    fflush(stdout);
}
