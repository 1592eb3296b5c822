// thumbnail_probe: one thumbnail (168 x 120) of a picture or a video, or the cover of a
// music file, through the platform's thumbnail library.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "thumbnail_create.h"

// Makes one thumbnail by picking the platform library call that fits the media type. main() maps
// its third argument to that type, and create_thumbnail() hands back the library's result, where 0
// counts as success.
static int32_t create_thumbnail(char* path, char* outpath, EN_TMB_MEDIA_FILE_TYPE type, int32_t width, int32_t height) {
    if (path == nullptr || outpath == nullptr) {
        std::printf(" path == NULL! ");
        return 1;
    }
    switch (type) {
        case E_FILE_TYPE_PICTURE: return tmb_get_photo_thumbnail(path, outpath, width, height);
        case E_FILE_TYPE_VIDEO: return tmb_get_video_thumbnail(path, outpath, 0, width, height);
        // The cover call takes no size, so width and height have no effect here.
        case E_FILE_TYPE_MUSIC: return tmb_get_audio_cover(path, outpath);
        default: std::printf(" can not reach here! "); return 1;
    }
}

int main(int argc, char** argv) {
    if (argc < 4) {
        std::printf(" error! ");
        return 0;
    }
    // An argument such as "3" leaves this value, which takes the default branch and ends in "
    // fail! ".
    EN_TMB_MEDIA_FILE_TYPE type = E_FILE_TYPE_OTHER;
    if (std::strcmp(argv[3], "2") == 0)
        type = E_FILE_TYPE_PICTURE;
    else if (std::strcmp(argv[3], "4") == 0)
        type = E_FILE_TYPE_VIDEO;
    else if (std::strcmp(argv[3], "8") == 0)
        type = E_FILE_TYPE_MUSIC;

    if (create_thumbnail(argv[1], argv[2], type, 168, 120) == 0)
        std::printf(" success! ");
    else
        std::printf(" fail! ");
    // The exit status is 0 after a failure too; the printed word carries the result.
    return 0;
}
