/*
 * Drives the VTAPI voice kit to turn one sentence at a time into PCM blocks. tts_init has to
 * succeed first: it points the kit at its data, loads the engine and sizes the sample buffer in
 * mPcm. tts_synthText then opens a handle for each sentence, copies every block it keeps from the
 * kit into that buffer and passes it on through tts_procData. rate() only stores numbers, which
 * the next sentence picks up, and tts_shutdown closes the kit as a whole.
 */
#include "vt_synth_thread.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "tts_log.h"

namespace {

// Counted in 16-bit samples: 10000 of them take 20000 bytes and last 0.625 s at 16000 Hz.
constexpr int kFrameSize = 10000;
constexpr int kSampleRate = 16000;

// Attributes set for every sentence.
constexpr int kAttrSpeed = 1;
constexpr int kAttrReadMode = 3;
constexpr int kAttrCommaPause = 5;
constexpr int kAttrParenChars = 6;

const char* kitErrorText(int code) {
    switch (code) {
        case VTAPI_ERR_NOT_INITIALIZED: return "voice kit not initialised (path file not read)";
        case VTAPI_ERR_INVALID_ARG: return "voice not installed";
        case VTAPI_ERR_PATH_FILE: return "path file missing or malformed";
        case VTAPI_ERR_ENGINE_DATA: return "engine data could not be loaded";
        case VTAPI_ERR_ENGINE_VOICE: return "the engine has no such voice";
        case VTAPI_ERR_NO_MEMORY: return "out of memory";
        default: return "unknown error";
    }
}

}  // namespace

// Only the pointer to the data path is kept, and tts_init reads it later, so the configuration
// text must live until then. The speed and pause set here equal the default case of rate().
VTSynthThread::VTSynthThread(AudioThread* audio, _tts_config* config)
    : SynthThread("VTSynth", audio),
      mDataPath(tts_config_text(config, TTS_CONFIG_TTS_DATA)),
      mEngine(nullptr),
      mHandle(nullptr),
      mSpeed(170),
      mCommaPause(480),
      mFrameSize(kFrameSize) {
    TTS_LOG(0, TTS_TAG_VOICEWARE, "DATA path = %s\n", mDataPath ? mDataPath : "(unset)");
}

VTSynthThread::~VTSynthThread() = default;

// Any value other than slow or fast selects the normal pair, 170 and 480. A sentence already being
// synthesised keeps its old values, because tts_synthText reads them once at its start.
void VTSynthThread::rate(_QTTS_SPEED speed) {
    switch (speed) {
        case QTTS_SPEED_SLOW:
            mSpeed = 119;
            mCommaPause = 480;
            break;
        case QTTS_SPEED_FAST:
            mSpeed = 200;
            mCommaPause = 600;
            break;
        default:
            mSpeed = 170;
            mCommaPause = 480;
            break;
    }
    TTS_LOG(4, TTS_TAG_VOICEWARE, "rate => %d\n", (int)speed);
}

void VTSynthThread::lang(unsigned language) { SynthThread::lang(language); }
// The language is ignored, since tts_init loads one fixed voice.
int VTSynthThread::tts_setLang(int) { return 0; }
int VTSynthThread::tts_reset() { return 0; }

// Returns 0 when the voice and the sample buffer are ready, and -1 when the path is unset, the
// voice cannot be found or loaded, or the buffer cannot be allocated.
int VTSynthThread::tts_init() {
    if (mDataPath == nullptr) {
        TTS_LOG(1, TTS_TAG_VOICEWARE, "Load Engine error = [%d] %s\n", VTAPI_ERR_PATH_FILE, "no TTS data path given");
        return -1;
    }
    // The path file is named from the absolute data path: a relative one would no longer
    // lead there once the working directory has changed to it.
    char absolute[PATH_MAX];
    // When realpath fails, for instance on a missing folder, the path is used as configured.
    std::string dataPath = realpath(mDataPath, absolute) ? absolute : mDataPath;
    // This changes the working directory of the whole process, so relative paths elsewhere are
    // affected too. A failure is only logged and loading goes on.
    if (chdir(dataPath.c_str()) != 0)
        TTS_LOG(2, TTS_TAG_VOICEWARE, "chdir %s: %s\n", dataPath.c_str(), strerror(errno));
    std::string pathFile = dataPath + "/data/vtpath.ini";
    // The result is not checked here; it is kept to explain a failed engine lookup below.
    int initialised = VTAPI_Init4Embedded(pathFile.c_str());

    // Both start as empty strings so that the log line prints valid text even if the kit fills in
    // nothing.
    char name[VTAPI_INFO_FIELD_SIZE] = "", type[VTAPI_INFO_FIELD_SIZE] = "";
    VTAPI_GetEngineInfoField(VTAPI_GetFirstInstalledEngine(), name, type);
    TTS_LOG(0, TTS_TAG_VOICEWARE, "Install Engine = [%s][%s]\n", name, type);

    mEngine = VTAPI_GetEngine("paul", "m16");
    if (mEngine == nullptr) {
        // dlerror clears the error it returns, so it is called once and its result kept. It gives
        // null when no dynamic loading error is pending; then the path file error is reported, and
        // failing that a missing voice.
        const char* why = dlerror();
        TTS_LOG(1, TTS_TAG_VOICEWARE, "fail to dlopen, %s\n",
                why                            ? why
                : initialised != VTAPI_SUCCESS ? kitErrorText(initialised)
                                               : "voice paul/m16 not installed");
        return -1;
    }
    int error = VTAPI_LoadEngine(mEngine);
    if (error != VTAPI_SUCCESS) {
        TTS_LOG(1, TTS_TAG_VOICEWARE, "Load Engine error = [%d] %s\n", error, kitErrorText(error));
        mEngine = nullptr;
        return -1;
    }
    try {
        mPcm.mSamples.assign(mFrameSize, 0);
    } catch (const std::bad_alloc&) { mPcm.mSamples.clear(); }
    // A failed allocation leaves the vector empty, so this one size check catches it.
    if (mPcm.mSamples.size() < static_cast<size_t>(mFrameSize)) {
        TTS_LOG(1, TTS_TAG_VOICEWARE, "Allocate buffer fail %d\n", mFrameSize);
        return -1;
    }
    TTS_LOG(4, TTS_TAG_VOICEWARE, "mFrameSize =  %d\n", mFrameSize);
    return 0;
}

// Returns 0 in every case: empty text and a handle that cannot be created skip the sentence
// without reporting an error.
int VTSynthThread::tts_synthText(const char* text, sentence_id id) {
    if (text == nullptr || *text == '\0') return 0;
    TTS_LOG(4, TTS_TAG_VOICEWARE, "Synth { %s\"%s\"%s }\n", "\33[1;36m", text, "\33[m");
    mHandle = VTAPI_CreateHandle();
    if (mHandle == nullptr) {
        TTS_LOG(1, TTS_TAG_VOICEWARE, "Create voice handle fail\n");
        return 0;
    }
    VTAPI_SetEngineHandle(mHandle, mEngine);
    VTAPI_SetAttr(mHandle, kAttrReadMode, 0);
    VTAPI_SetAttr(mHandle, kAttrParenChars, 1);
    VTAPI_SetOutputBuffer(mHandle, VTAPI_OUTPUT_BUFFER);
    mPcm.mSampleRate = kSampleRate;
    VTAPI_SetAttr(mHandle, kAttrSpeed, mSpeed);
    VTAPI_SetAttr(mHandle, kAttrCommaPause, mCommaPause);
    VTAPI_BufferOpen(mHandle, text, -1, 0, mFrameSize);

    void* buffer = nullptr;
    int bytes;
    // Zero or a negative count ends the sentence.
    while ((bytes = VTAPI_GetBuffer(mHandle, &buffer)) > 0) {
        // Tested once per block, so a flush or abort takes effect at the next block the kit
        // delivers. That block is freed unheard, and the break still leads to the close and
        // release below.
        if (mAbort || mFlushingSID == id.sid) {
            VTAPI_FreeBuffer(buffer);
            break;
        }
        TTS_LOG(4, TTS_TAG_VOICEWARE, "VT_TextToBuffer_ENG return %d bytes\n", bytes);
        // Never more than the hand-over buffer holds, whatever the kit returned.
        int capacity = static_cast<int>(mPcm.mSamples.size() * sizeof(int16_t));
        // With room for 20000 bytes, a block of 24000 would be cut to 20000 and its rest dropped.
        bytes = std::min(bytes, capacity);
        std::memcpy(mPcm.mSamples.data(), buffer, static_cast<size_t>(bytes));
        // The samples have been copied by now, so the kit's block can go before tts_procData works
        // on the copy.
        VTAPI_FreeBuffer(buffer);
        tts_procData(mPcm, bytes, id);
    }
    VTAPI_BufferClose(mHandle);
    VTAPI_ReleaseHandle(mHandle);
    mHandle = nullptr;
    return 0;
}

int VTSynthThread::tts_shutdown() {
    VTAPI_Exit();
    return 0;
}
