// A media file opened with GStreamer's playbin into fake sinks and paused on its first
// frame: what the video and cover functions read from.
#pragma once

#include <gst/gst.h>

#include <cstdint>

namespace tmb {

class MediaFile {
public:
    MediaFile() = default;
    ~MediaFile();
    MediaFile(const MediaFile&) = delete;
    MediaFile& operator=(const MediaFile&) = delete;

    enum class Streams { VideoOnly, VideoAndAudio };
    // Builds the pipeline and waits (bounded) until it is paused; TMB_OK or an error code.
    // Tags of audio streams (covers) need VideoAndAudio.
    int32_t open(const char* path, Streams streams);
    int videoStreams() const;
    // Moves to positionMs (clamped to the length; 0 = the key frame at or before a tenth
    // into the file, when the length is known).
    void seek(int64_t positionMs);
    // The shown frame as packed RGB with square pixels; null when there is none.
    GstSample* frame() const;
    // The best picture found in the tags (front cover first); null when none. Owned here.
    GstSample* cover() const { return mCover; }

private:
    int32_t waitPaused(const char* path);
    void takeTags(const GstTagList* tags);

    GstElement* mPlaybin = nullptr;
    GstSample* mCover = nullptr;
    bool mCoverIsFront = false;
};

}  // namespace tmb
