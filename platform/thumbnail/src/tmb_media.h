// A media file opened with GStreamer's playbin into fake sinks and paused on its first
// frame: where the cover function finds the tags.
#pragma once

#include <gst/gst.h>

#include <cstdint>

namespace tmb {

// GStreamer initialised (once per process) and the file: URI of path in *uri (g_free
// it); TMB_OK or an error code after saying why.
int32_t sourceUri(const char* path, gchar** uri);

class MediaFile {
public:
    MediaFile() = default;
    ~MediaFile();
    MediaFile(const MediaFile&) = delete;
    MediaFile& operator=(const MediaFile&) = delete;

    // Builds the pipeline and waits (bounded) until it is paused; TMB_OK or an error code.
    int32_t open(const char* path);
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
