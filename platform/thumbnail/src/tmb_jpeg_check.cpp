/*
 * Decodes a JPEG through libjpeg and throws the pixels away, since only the decoder's complaints
 * matter. Warnings are counted and decoding goes on, while a fatal error jumps back into
 * jpegIsWhole, where both paths meet at the same cleanup.
 */
#include "tmb_jpeg_check.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace tmb {
namespace {

struct Checker {
    jpeg_error_mgr mgr;  // first: libjpeg hands back this pointer
    std::jmp_buf fatal;
    std::string* why;
};

// libjpeg requires that error_exit does not return, so this jumps to the setjmp point; the fatal
// text replaces any warning kept earlier.
void onFatal(j_common_ptr cinfo) {
    Checker* checker = reinterpret_cast<Checker*>(cinfo->err);
    char text[JMSG_LENGTH_MAX];
    cinfo->err->format_message(cinfo, text);
    *checker->why = text;
    std::longjmp(checker->fatal, 1);
}

// Warnings (level -1) are what a truncated or damaged file gives; the first is kept.
void onMessage(j_common_ptr cinfo, int level) {
    Checker* checker = reinterpret_cast<Checker*>(cinfo->err);
    if (level < 0 && checker->why->empty()) {
        char text[JMSG_LENGTH_MAX];
        cinfo->err->format_message(cinfo, text);
        *checker->why = text;
    }
    if (level < 0) cinfo->err->num_warnings++;
}

}  // namespace

bool jpegIsWhole(const char* path, std::string* why) {
    why->clear();
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        *why = "cannot open";
        return false;
    }
    jpeg_decompress_struct cinfo;
    Checker checker;
    checker.why = why;
    // jpeg_std_error fills in the default handlers, so the two overrides must come after it.
    cinfo.err = jpeg_std_error(&checker.mgr);
    checker.mgr.error_exit = onFatal;
    checker.mgr.emit_message = onMessage;
    jpeg_create_decompress(&cinfo);
    bool whole = false;
    if (setjmp(checker.fatal) == 0) {
        jpeg_stdio_src(&cinfo, file);
        jpeg_read_header(&cinfo, TRUE);
        // At 1/8 scale a 4000x3000 picture comes out as 500x375, yet its compressed data is still
        // read through.
        cinfo.scale_num = 1;
        cinfo.scale_denom = 8;
        cinfo.dct_method = JDCT_IFAST;
        cinfo.do_fancy_upsampling = FALSE;
        jpeg_start_decompress(&cinfo);
        JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                    cinfo.output_width * cinfo.output_components, 1);
        while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, row, 1);
        jpeg_finish_decompress(&cinfo);
        // Read after the finish call, which goes on to the end marker and can itself warn.
        whole = checker.mgr.num_warnings == 0;
    }
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    return whole;
}

}  // namespace tmb
