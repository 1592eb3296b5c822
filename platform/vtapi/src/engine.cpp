#include "engine.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <unistd.h>

#include <mutex>

#include "vtapi.h"

namespace vtkit {
namespace {

// Length of the chunks the engine hands to its callback: short chunks keep the first buffer
// early and let a close stop the engine quickly.
constexpr int kChunkMs = 40;

std::mutex gEngineLock;  // guards everything below and every engine call
bool gInitialised = false;
std::string gDataDir;               // data the engine was initialised with
std::string gVoice;                 // voice selected last (selecting one reloads its dictionary)
const EngineSink* gSink = nullptr;  // sink of the synthesis in progress

std::string statusText(espeak_ng_STATUS status) {
    char text[256] = "";
    espeak_ng_GetStatusCodeMessage(status, text, sizeof text);
    return text;
}

int onEngineChunk(short* samples, int count, espeak_EVENT*) {
    // A call with no samples only reports events (or the end); nothing to pass on.
    if (samples == nullptr || count <= 0 || gSink == nullptr) return 0;
    return (*gSink)(samples, count) ? 0 : 1;
}

// The engine's terminate call blocks for ever in synchronous mode, so the engine, once
// initialised, stays for the life of the process; new data only re-initialises it.
int initialiseLocked(const std::string& dataDir, std::string* why) {
    if (gInitialised && gDataDir == dataDir) return VTAPI_SUCCESS;
    // The engine silently falls back to its installed data when a folder is unusable.
    if (!dataDir.empty() && access((dataDir + "/phontab").c_str(), R_OK) != 0) {
        *why = "engine data '" + dataDir + "': no readable phontab there";
        return VTAPI_ERR_ENGINE_DATA;
    }
    gInitialised = false;
    gVoice.clear();
    espeak_ng_InitializePath(dataDir.empty() ? nullptr : dataDir.c_str());
    espeak_ng_ERROR_CONTEXT context = nullptr;
    espeak_ng_STATUS status = espeak_ng_Initialize(&context);
    espeak_ng_ClearErrorContext(&context);
    if (status == ENS_OK) status = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, kChunkMs, nullptr);
    if (status != ENS_OK) {
        *why = "engine data '" + (dataDir.empty() ? std::string("(installed)") : dataDir) + "': " + statusText(status);
        return VTAPI_ERR_ENGINE_DATA;
    }
    espeak_SetSynthCallback(onEngineChunk);
    gInitialised = true;
    gDataDir = dataDir;
    return VTAPI_SUCCESS;
}

int selectVoiceLocked(const std::string& voice, std::string* why) {
    if (voice == gVoice) return VTAPI_SUCCESS;
    gVoice.clear();
    espeak_ng_STATUS status = espeak_ng_SetVoiceByName(voice.c_str());
    if (status != ENS_OK) {
        *why = "engine voice '" + voice + "': " + statusText(status);
        return VTAPI_ERR_ENGINE_VOICE;
    }
    gVoice = voice;
    return VTAPI_SUCCESS;
}

}  // namespace

int engineLoad(const std::string& dataDir, const std::string& voice, std::string* why) {
    std::lock_guard<std::mutex> lock(gEngineLock);
    int result = initialiseLocked(dataDir, why);
    return result == VTAPI_SUCCESS ? selectVoiceLocked(voice, why) : result;
}

int engineSampleRate() {
    std::lock_guard<std::mutex> lock(gEngineLock);
    return gInitialised ? espeak_ng_GetSampleRate() : 0;
}

int engineSpeak(const std::string& dataDir, const std::string& voice, int rate, const std::string& markup,
                const EngineSink& sink) {
    std::lock_guard<std::mutex> lock(gEngineLock);
    std::string why;
    if (initialiseLocked(dataDir, &why) != VTAPI_SUCCESS || selectVoiceLocked(voice, &why) != VTAPI_SUCCESS)
        return VTAPI_ERR_SYNTHESIS;
    espeak_ng_SetParameter(espeakRATE, rate, 0);
    espeak_SetSynthCallback(onEngineChunk);  // another user of the engine may have set its own
    gSink = &sink;
    espeak_ng_STATUS status = espeak_ng_Synthesize(markup.c_str(), markup.size() + 1, 0, POS_CHARACTER, 0,
                                                   espeakCHARS_UTF8 | espeakSSML, nullptr, nullptr);
    gSink = nullptr;
    // A stop asked for by the sink is not a failure.
    return status == ENS_OK || status == ENS_SPEECH_STOPPED ? VTAPI_SUCCESS : VTAPI_ERR_SYNTHESIS;
}

}  // namespace vtkit
