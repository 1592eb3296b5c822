/*
 * Builds the configuration table in two steps: defaults first, then whatever the command line
 * names. tts_config_init() has to run before tts_config_parse(), which writes only the entries
 * whose options appear. When an option is repeated, the last one wins.
 */
#include "tts_config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// The rows must stay in the order of the TTS_CONFIG_ indices, since entries are found by position
// and the label is only for printing.
static const _tts_config kDefaults[TTS_CONFIG_COUNT] = {
    {"Card", 0, {nullptr}},       {"Mode", 1, {nullptr}},    {"Media card", 0, {nullptr}},
    {"Media ctrl", 0, {nullptr}}, {"UI card", 0, {nullptr}}, {"UI ctrl", 0, {nullptr}},
    {"UI maxvol", 1, {nullptr}},  {"UI tvol", 1, {nullptr}}, {"TTS data", 0, {nullptr}},
};

void tts_config_init(_tts_config* config) {
    memcpy(config, kDefaults, sizeof kDefaults);
    // The table above initialises each union through its text member, so the integer entries get
    // their real defaults here.
    config[TTS_CONFIG_MODE].value.integer = 0;
    config[TTS_CONFIG_UI_MAXVOL].value.integer = 255;
    config[TTS_CONFIG_UI_TVOL].value.integer = 224;
}

void tts_config_usage(const char* program) {
    fprintf(stderr,
            "usage: %s [OPTIONS]\n-p\tpath of TTS database\n-a\tALSA device\n-m\tEnable ALSA MMAP mode\n"
            "-h\tPrint this message\n-o\tOptions\nExample:\n\t%s -p /mtd_apexe/com.qlx.tts/data -a hw:0,1\n"
            "\t%s -p /mtd_apexe/com.qlx.tts/data -a hw:0,1 -o ui_card=hw:0,ui_ctl=channel0_vol,"
            "media_card=default,media_ctl=\"main out gain\"\n",
            program, program, program);
}

// -o key=value,key=value...: text keys keep a pointer to the value; the two volumes are
// parsed as decimal. A key without a value unsets a text entry and leaves a number alone.
static void parseSubOptions(_tts_config* config, char* options) {
    enum { UI_CARD, UI_CTL, UI_MAXVOL, UI_TVOL, MEDIA_CARD, MEDIA_CTL };
    // The enum, kEntry and tokens run in parallel, so a new key needs a place in all three. For
    // example, "media_ctl" is token 5, and kEntry[5] leads to TTS_CONFIG_MEDIA_CTRL, entry 3.
    static const int kEntry[] = {TTS_CONFIG_UI_CARD, TTS_CONFIG_UI_CTRL,    TTS_CONFIG_UI_MAXVOL,
                                 TTS_CONFIG_UI_TVOL, TTS_CONFIG_MEDIA_CARD, TTS_CONFIG_MEDIA_CTRL};
    char* const tokens[] = {(char*)"ui_card", (char*)"ui_ctl",     (char*)"ui_maxvol",
                            (char*)"ui_tvol", (char*)"media_card", (char*)"media_ctl",
                            nullptr};
    while (*options != '\0') {
        char* value = nullptr;
        // getsubopt overwrites the comma with a null and moves options past it, so value is a
        // finished string inside the argument itself. With "ui_maxvol=200,ui_ctl=x" the first call
        // returns 2 and value is "200".
        int key = getsubopt(&options, tokens, &value);
        if (key < 0) {
            // For an unknown key, value points to the whole token, name included, and parsing goes
            // on with the next one.
            printf("unkown token %s\n", value);
            continue;
        }
        _tts_config& entry = config[kEntry[key]];
        if (entry.isInteger) {
            if (value) entry.value.integer = atoi(value);
        } else {
            entry.value.text = value;
        }
    }
}

int tts_config_parse(_tts_config* config, int argc, char** argv) {
    int c;
    while ((c = getopt(argc, argv, "hmp:a:o:")) != -1) {
        switch (c) {
            case 'p': config[TTS_CONFIG_TTS_DATA].value.text = optarg; break;
            case 'a': config[TTS_CONFIG_CARD].value.text = optarg; break;
            case 'm': config[TTS_CONFIG_MODE].value.integer = 1; break;
            case 'o': parseSubOptions(config, optarg); break;
            // Options that came before -h are already stored in config when parsing stops here.
            case 'h': tts_config_usage(argv[0]); return 1;
            default:  // getopt has printed its diagnostic
                return 1;
        }
    }
    return 0;
}

void tts_config_print(const _tts_config* config) {
    for (int i = 0; i < TTS_CONFIG_COUNT; i++) {
        if (config[i].isInteger) {
            printf("[QLXTTS][CONF] %s = %d\n", config[i].label, config[i].value.integer);
        } else {
            // glibc renders a null string as "(null)"; spelled out so no printf of null is needed
            const char* text = config[i].value.text;
            printf("[QLXTTS][CONF] %s = %s\n", config[i].label, text ? text : "(null)");
        }
    }
}
