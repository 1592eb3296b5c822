// Speaker entry points used while the client protocol is not part of the build: the
// message thread is started as the service would start it, and the main thread waits
// on standard input in place of the debug menu; end of input tears it down again.
#include <cstdio>

#include "message_thread.h"
#include "speaker_entry.h"
#include "tts_log.h"

static MessageThread* standin_message_thread = nullptr;

extern "C" int tts_speaker_create(_tts_config*)
{
    if (standin_message_thread)
        return 0;
    standin_message_thread = new MessageThread();
    standin_message_thread->Start();
    TTS_LOG(0, TTS_TAG_SERVICE, "Speaker protocol not built: waiting for the end of input\n");
    char line[32];
    while (fgets(line, sizeof line, stdin)) {
    }
    return tts_speaker_destroy();
}

extern "C" int tts_speaker_destroy(void)
{
    if (!standin_message_thread)
        return 0;
    standin_message_thread->stop();
    standin_message_thread->joinThread();
    delete standin_message_thread;
    standin_message_thread = nullptr;
    return 0;
}
