// Test media, the player's environment (platform plugin, paced ALSA recording device) and
// readers for what the device recorded; shared by the tests and the benchmark.
#pragma once

#include <string>
#include <vector>

namespace media_test {

struct Media {
    std::string clip;          // 20 s: VP8 video, Vorbis 440 Hz "eng" and 880 Hz "por"
    std::string audioOnly;     // 20 s: one Vorbis track
    std::string shortClip;     // 2 s: video and audio, for end of stream
    std::string voc;           // 2 s: Creative Voice, demuxed by libav's avdemux_voc
    std::string subtitled;     // 5 s: video, audio and two SRT subtitle tracks
    std::string subtitledMp4;  // 5 s: MP4 with H.264, MP3 and two timed-text subtitle tracks
    // 20 s each, the TV's other containers, with the clip's tones on two audio tracks:
    std::string ts;        // MPEG transport stream: H.264, MP3 440 Hz and 880 Hz
    std::string mp4;       // MP4: H.264, MP3 440 Hz and 880 Hz
    std::string ogg;       // Ogg: Theora, Vorbis 440 Hz and 880 Hz
    std::string audioOgg;  // 20 s: Ogg with one Vorbis track
    std::string mp3;       // 20 s: a bare MP3 stream, no container (no demuxer at all)
    std::string error;     // why a file could not be made, "" when all were
};
// Makes the media (once per build tree; later calls reuse the files) and returns their
// file: URIs.
const Media& media();

// Environment that puts the platform plugin on GStreamer's path (with a registry of this
// build tree) and sends ALSA's default device into a paced device recording to `record`.
std::vector<std::string> playerEnv(const std::string& alsaConf, const std::string& record);

// Float samples of a WAV file as the test device recorded it (mono or first channel).
struct Recording {
    unsigned rate = 0;
    std::vector<float> samples;
};
Recording readRecording(const std::string& path);
// Frequency in Hz of the tone in samples [from, to), 0 when there is none.
double toneFrequency(const Recording& rec, size_t from, size_t to);
double peak(const Recording& rec, size_t from, size_t to);

// Seconds of the first "H:MM:SS.NNNNNNNNN" after `prefix` in text, -1 when absent.
double timeAfter(const std::string& text, const std::string& prefix);

}  // namespace media_test
