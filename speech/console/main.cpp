// speech_console: with exactly one argument the stress loop starts at once, otherwise the menu.
#include <cstdio>

#include "speech_console.h"

int main(int argc, char**) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 2) {
        tester_init();
        console_stress_loop();
    }
    console_menu();
    return 0;
}
