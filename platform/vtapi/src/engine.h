// The speech engine under the kit (eSpeak NG, one per process). It keeps global state, so
// every call here is serialised by one lock and a text is synthesised by one thread at a time.
#pragma once

#include <functional>
#include <string>

namespace vtkit {

// Makes sure the engine runs on the data in dataDir ("" for its installed data) and has the
// voice. Returns 0 or VTAPI_ERR_ENGINE_DATA / VTAPI_ERR_ENGINE_VOICE with the reason in *why.
int engineLoad(const std::string& dataDir, const std::string& voice, std::string* why);

// Sample rate of the engine's output (valid after a successful engineLoad).
int engineSampleRate();

// Receives each chunk of engine samples; returning false stops the synthesis.
using EngineSink = std::function<bool(const short* samples, int count)>;

// Synthesises markup text (the engine's SSML) with the voice at rate words per minute,
// handing every chunk to sink as it is produced. Returns 0, or VTAPI_ERR_SYNTHESIS.
int engineSpeak(const std::string& dataDir, const std::string& voice, int rate, const std::string& markup,
                const EngineSink& sink);

}  // namespace vtkit
