// Client identification: the process name behind a pid, and the fields of the open request.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "tts_log.h"
#include "qtts_protocol.h"
#include "tts_speaker.h"

// Finds out who a client is, taking the process name from procfs and single fields from a request
// string, and leaves the name all zero when the pid is not positive or its status file cannot be
// opened.
void read_process_name(int pid, char* name) {
    memset(name, 0, 16);
    if (pid <= 0) return;
    char path[32];
    snprintf(path, sizeof path, "/proc/%d/status", pid);
    FILE* file = fopen(path, "r");
    if (!file) return;
    char line[256];
    while (fgets(line, sizeof line, file)) {
        char* colon = strchr(line, ':');
        if (!colon || strncmp(line, "Name", 4) != 0) continue;
        const char* value = colon + 1;
        while (*value == ' ' || *value == '\t') ++value;
        size_t length = strcspn(value, "\r\n");
        // The 16th byte is kept for the NUL, so a 20-character name is cut to 15.
        if (length > 15) length = 15;
        memcpy(name, value, length);
        name[length] = '\0';
        TTS_LOG(0, TTS_TAG_SERVICE, "Process Name [%s]\n", name);
        break;
    }
    fclose(file);
}

// A null text goes on with length 0, so strlen is not called on it.
int parseConnectionString(const char* text, const char* key, char* out, size_t outSize) {
    return qtts_field(text, text ? strlen(text) : 0, key, out, outSize);
}
