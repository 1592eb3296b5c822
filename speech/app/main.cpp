// speech_service: parses the command line into the configuration record, prints it and
// hands the main thread to the speaker service, whose debug menu runs for the life of
// the process.
#include <cstdio>

#include "speaker_entry.h"
#include "tts_config.h"

int main(int argc, char** argv) {
    // line-buffered even into a pipe or a log file: the logs of every thread stay readable
    setvbuf(stdout, nullptr, _IOLBF, 0);
    printf("[QLXTTS] Service start...\n");
    if (argc <= 2) {
        printf("[ERROR] Please specify the TTS data path\n");
        fflush(stdout);
        tts_config_usage(argv[0]);
        return 1;
    }
    // lives as long as the service: it never returns while the service runs
    _tts_config config[TTS_CONFIG_COUNT];
    tts_config_init(config);
    int status = tts_config_parse(config, argc, argv);
    if (status != 0) return status;
    tts_config_print(config);

    status = tts_speaker_create(config);
    printf("[QLXTTS] Service stop...\n");
    return status == 0 ? 0 : 1;
}
