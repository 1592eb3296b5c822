// Speaks a text with the voice kit into a WAV file (16 kHz, 16-bit, mono), the way the
// speech service drives the kit: open, take buffers while the engine works, close.
//   vtapi_say -p <tts data> [-v name/type] [-s speed] [-c comma pause ms] -o out.wav "text"
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "vtapi.h"

namespace {

void usage(const char* program) {
    fprintf(stderr, "usage: %s -p <tts data> [-v name/type] [-s speed] [-c comma pause ms] -o <out.wav> <text>\n",
            program);
}

// Both helpers write the value in the machine's own byte order, so the header gets the
// little-endian fields of a WAV file on a little-endian host.
void put32(FILE* f, uint32_t v) { fwrite(&v, 4, 1, f); }
void put16(FILE* f, uint16_t v) { fwrite(&v, 2, 1, f); }

// The sample count is known before writing, so the sizes go straight into the header: one second
// is 16000 samples, which makes bytes 32000 and the RIFF size field 32036.
bool writeWav(const std::string& path, const std::vector<int16_t>& pcm) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2);
    fwrite("RIFF", 1, 4, f);
    put32(f, 36 + bytes);
    fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1);
    put16(f, 1);
    put32(f, VTAPI_SAMPLE_RATE);
    // Bytes per second: 16000 frames of one 2-byte sample give 32000; the field after it is the 2
    // bytes of one frame.
    put32(f, VTAPI_SAMPLE_RATE * 2);
    put16(f, 2);
    put16(f, 16);
    fwrite("data", 1, 4, f);
    put32(f, bytes);
    fwrite(pcm.data(), 2, pcm.size(), f);
    // fclose writes out what stdio still buffers, so a full disk may show up only in its result.
    return fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string data, out, voice = "paul/m16";
    int speed = 170, pause = 480, opt;
    while ((opt = getopt(argc, argv, "p:v:s:c:o:")) != -1) {
        switch (opt) {
            case 'p': data = optarg; break;
            case 'v': voice = optarg; break;
            case 's': speed = atoi(optarg); break;
            case 'c': pause = atoi(optarg); break;
            case 'o': out = optarg; break;
            default: usage(argv[0]); return 2;
        }
    }
    size_t slash = voice.find('/');
    // Exactly one argument must follow the options, so a text of several words has to be quoted.
    // The voice is split at its slash, "paul/m16" into "paul" and "m16".
    if (data.empty() || out.empty() || optind + 1 != argc || slash == std::string::npos) {
        usage(argv[0]);
        return 2;
    }
    std::string pathFile = data + "/data/vtpath.ini";
    int result = VTAPI_Init4Embedded(pathFile.c_str());
    VTAPI_ENGINE* engine = VTAPI_GetEngine(voice.substr(0, slash).c_str(), voice.substr(slash + 1).c_str());
    // The order of the tests matters: the engine is loaded only after a successful init and a
    // non-null lookup, and result then holds the load's code for the message.
    if (result != VTAPI_SUCCESS || engine == nullptr || (result = VTAPI_LoadEngine(engine)) != VTAPI_SUCCESS) {
        fprintf(stderr, "vtapi_say: voice %s not available (%d)\n", voice.c_str(), result);
        VTAPI_Exit();
        return 1;
    }
    VTAPI_HANDLE* handle = VTAPI_CreateHandle();
    VTAPI_SetEngineHandle(handle, engine);
    if (VTAPI_SetAttr(handle, VTAPI_ATTR_SPEED, speed) != VTAPI_SUCCESS ||
        VTAPI_SetAttr(handle, VTAPI_ATTR_COMMA_PAUSE, pause) != VTAPI_SUCCESS) {
        fprintf(stderr, "vtapi_say: speed 80-450 and comma pause 0-5000 only\n");
        VTAPI_Exit();
        return 2;
    }
    auto start = std::chrono::steady_clock::now();
    double firstMs = -1;
    std::vector<int16_t> pcm;
    size_t buffers = 0;
    VTAPI_BufferOpen(handle, argv[optind], -1, 0, 10000);
    void* buffer = nullptr;
    // result is a byte count: above 0 there is a buffer, 0 ends the speech, and a negative value
    // is an error kept for the check after the cleanup. 3200 bytes are 1600 samples, or 100 ms.
    while ((result = VTAPI_GetBuffer(handle, &buffer)) > 0) {
        if (firstMs < 0)
            firstMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const int16_t* samples = static_cast<const int16_t*>(buffer);
        pcm.insert(pcm.end(), samples, samples + result / 2);
        VTAPI_FreeBuffer(buffer);
        ++buffers;
    }
    double totalMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    VTAPI_BufferClose(handle);
    VTAPI_ReleaseHandle(handle);
    VTAPI_Exit();
    // After a negative result writeWav is not called, so a failed synthesis does not overwrite an
    // existing file.
    if (result < 0 || !writeWav(out, pcm)) {
        fprintf(stderr, "vtapi_say: synthesis or writing %s failed (%d)\n", out.c_str(), result);
        return 1;
    }
    printf("%s: %.2f s of speech in %zu buffers; first buffer after %.2f ms, all after %.1f ms\n", out.c_str(),
           pcm.size() / double(VTAPI_SAMPLE_RATE), buffers, firstMs, totalMs);
    return 0;
}
