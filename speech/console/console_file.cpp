// File mode: a text file sent sentence by sentence in chunks of a maximum size.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "speech_console.h"

void console_file_mode() {
    char name[512];
    printf("Please specify txt file:\n");
    input_line(name, sizeof name);
    name[strcspn(name, "\r\n")] = '\0';
    printf("Loop the test?[N/y]\n");
    char loop = input_char();
    printf("Maximum sentence size:[0: file size]\n");
    int size = 128;
    if (!input_number_cancellable(&size)) size = 128;
    printf("Open file [%s] %d\n", name, static_cast<int>(strlen(name)));

    FILE* file = fopen(name, "rb");
    if (!file) {
        printf("Read file fail\n");
        return;
    }
    if (size == 0) {
        fseek(file, 0, SEEK_END);
        long length = ftell(file);
        size = length > 0 ? static_cast<int>(length) : 0;
    }
    char* buffer = size >= 0 ? static_cast<char*>(malloc(static_cast<size_t>(size) + 1)) : nullptr;
    if (!buffer) {
        printf("Memory allocation fail\n");
        fclose(file);
        return;
    }
    const int slot = g_tester.current;
    do {
        rewind(file);
        printf("Reading the files.\n");
        bool sent = false;
        for (;;) {
            size_t got = fread(buffer, 1, static_cast<size_t>(size), file);
            if (got == 0) break;
            buffer[got] = '\0';
            qtts_sentence sentence{};
            sentence.mid = g_tester.next_mid[slot]++;
            sentence.type = QTTS_SAY_SPEAK;
            sentence.text = buffer;
            qtts_say(g_tester.handle[slot], &sentence);
            sent = true;
        }
        // The last chunk is done once its said has come back (nothing to wait for when the
        // file gave nothing).
        while (sent && g_tester.said_mid[slot] + 1 != g_tester.next_mid[slot]) sleep(1);
        printf("Read done\n");
    } while (loop == 'y');
    fclose(file);
    free(buffer);
}
