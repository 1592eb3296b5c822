// thumbnail_probe with the thumbnail library on media made here with GStreamer's test
// sources: real sizes and formats of the written images, and clean failures.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "host_tools.h"
#include "kavo_test_support.h"

using namespace kavo_test;

namespace {

// Set by SetUpTestSuite and reset by TearDownTestSuite, so media() may be called only between the
// two. The case tables hold bare file names for that reason: they are built before the folder
// exists.
TempDir* gMedia = nullptr;

std::string media(const std::string& name) { return gMedia->file(name); }

// Runs one pipeline into a file of the media folder. Each word is its own argument, so caps and
// paths need no shell quoting. A failed ASSERT leaves only this function: the caller goes on to
// its next file, and the failure is reported under the name of the output.
void gstLaunch(std::vector<std::string> pipeline, const std::string& out) {
    pipeline.insert(pipeline.begin(), {hostTool("gst-launch-1.0"), "-q"});
    pipeline.insert(pipeline.end(), {"!", "filesink", "location=" + media(out)});
    RunResult r = run(pipeline, "", 60s);
    ASSERT_EQ(r.exitCode, 0) << out << ": " << r.out << r.err;
    ASSERT_GT(fileSize(media(out)), 0) << out;
}

std::string hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    // The bytes must be unsigned: a PNG starts with 0x89, which as a signed char would index
    // before the table. Here it gives 8 and 9, so "89".
    for (unsigned char c : bytes) {
        text += kDigits[c >> 4];
        text += kDigits[c & 15];
    }
    return text;
}

// CRC of a PNG chunk (type and data), as the format defines it.
uint32_t pngCrc(const std::string& bytes) {
    uint32_t crc = 0xffffffffu;
    for (unsigned char c : bytes) {
        crc ^= c;
        // Bitwise CRC-32, low bit first. 0 - (crc & 1) is all ones when the bit about to be
        // shifted out is 1 and zero otherwise, so the polynomial is applied only in the first
        // case, without a branch.
        for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its integers with the most significant byte first: 20000 is 0x4e20 and becomes 00 00
// 4e 20.
std::string bigEndian(uint32_t v) {
    return std::string{char(v >> 24), char((v >> 16) & 0xff), char((v >> 8) & 0xff), char(v & 0xff)};
}

// The length counts the data alone, while the CRC covers type and data. An empty chunk such as
// IEND thus has length 0 but still a CRC over its four type letters.
std::string pngChunk(const std::string& type, const std::string& data) {
    return bigEndian(static_cast<uint32_t>(data.size())) + type + data + bigEndian(pngCrc(type + data));
}

// A valid PNG header claiming width x height RGB pixels, with one tiny data chunk.
std::string pngHeaderOnly(uint32_t width, uint32_t height) {
    // After the two sizes come bit depth 8 and colour type 2 (RGB), then the default compression,
    // filter and interlace methods: 13 bytes, the fixed length of an IHDR.
    std::string ihdr = bigEndian(width) + bigEndian(height) + std::string{8, 2, 0, 0, 0};
    // The explicit lengths matter: the IDAT bytes contain NULs, at the first of which a string
    // built from the bare literal would end.
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) +
           pngChunk("IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9)) + pngChunk("IEND", "");
}

// Test names from case fields: letters and digits kept, anything else as '_'.
std::string caseName(const std::string& a, const std::string& b, const std::string& type) {
    // GoogleTest accepts only letters, digits and underscores here and needs unique names, so all
    // three fields take part: song_plain.ogg to x.png occurs with types 4 and 8. Example:
    // "pic_640x480.png", "photo.png", "2" gives pic_640x480_png_photo_png_type2.
    std::string name = (a.empty() ? "folder" : a) + "_" + b + "_type" + type;
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

// Base of the three suites here. GoogleTest runs the static setup once per suite, derived ones
// included, so a full run makes the media three times; a new input file belongs in that setup.
class ThumbnailProbe : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        gMedia = new TempDir("thumbnail_media");
        auto still = [](const std::string& size, const std::string& encoder, const std::string& out) {
            gstLaunch({"videotestsrc", "num-buffers=1", "!", "video/x-raw," + size, "!", encoder}, out);
        };
        still("width=640,height=480", "pngenc", "pic_640x480.png");
        still("width=300,height=400", "jpegenc", "pic_300x400.jpg");
        still("width=800,height=100", "pngenc", "pic_800x100.png");
        still("width=64,height=48", "pngenc", "cover_64x48.png");
        gstLaunch({"videotestsrc", "num-buffers=15", "pattern=ball", "!",
                   "video/x-raw,width=320,height=240,framerate=30/1", "!", "vp8enc", "!", "webmmux"},
                  "clip_320x240.webm");
        // The source ends before its first frame, which leaves a container with a video track but
        // nothing to decode. The muxer must still write something, as gstLaunch refuses an empty
        // file.
        gstLaunch({"videotestsrc", "num-buffers=0", "!", "vp8enc", "!", "webmmux"}, "clip_no_frames.webm");

        // The cover travels as an image tag: a serialized sample of the PNG bytes with
        // caps "image/png" (base64 of the caps text with its NUL, '=' written as '_').
        const std::string tag =
            "tags=image=(sample)" + hex(readFile(media("cover_64x48.png"))) + ":aW1hZ2UvcG5nAA__:None:None,title=probe";
        // The tag has to enter the stream ahead of the element that stores it: for Ogg that is
        // vorbisenc, which writes the comments, and for MP3 it is id3v2mux, so there taginject
        // follows the encoder.
        gstLaunch({"audiotestsrc", "num-buffers=10", "!", "taginject", tag, "!", "audioconvert", "!", "vorbisenc", "!",
                   "oggmux"},
                  "song_cover.ogg");
        gstLaunch({"audiotestsrc", "num-buffers=10", "!", "audioconvert", "!", "lamemp3enc", "!", "taginject", tag, "!",
                   "id3v2mux"},
                  "song_cover.mp3");
        gstLaunch({"audiotestsrc", "num-buffers=10", "!", "audioconvert", "!", "vorbisenc", "!", "oggmux"},
                  "song_plain.ogg");
        // 300 bytes are too few to get a picture from, unlike truncated.jpg below, which keeps a
        // third of its file; the two are refused with different messages.
        ASSERT_TRUE(writeFile(media("corrupt.jpg"), readFile(media("pic_300x400.jpg")).substr(0, 300)));
        // A photo whose lower part is missing (a copy cut short): headers and the upper
        // rows decode, the rest would be grey.
        still("width=1280,height=960", "jpegenc", "pic_1280x960.jpg");
        const std::string whole = readFile(media("pic_1280x960.jpg"));
        ASSERT_TRUE(writeFile(media("truncated.jpg"), whole.substr(0, whole.size() / 3)));
        // Claims 400,000,000 pixels, ten times the budget named in the refusal, in a file of 66
        // bytes. The probe has to refuse it by the header's numbers.
        ASSERT_TRUE(writeFile(media("huge_20000x20000.png"), pngHeaderOnly(20000, 20000)));
        ASSERT_TRUE(writeFile(media("garbage.webm"), std::string(4096, 'x')));
        // Past any 32-bit offset (sparse): a build without large-file offsets fails its fstat.
        ASSERT_TRUE(writeFile(media("zeros_3GiB.png"), ""));
        // off_t{3} makes the shift happen in the wide type; a plain 3 << 30 would overflow int
        // before being converted.
        ASSERT_EQ(truncate(media("zeros_3GiB.png").c_str(), off_t{3} << 30), 0) << strerror(errno);
    }
    static void TearDownTestSuite() {
        delete gMedia;
        gMedia = nullptr;
    }

    RunResult probe(const std::vector<std::string>& args) {
        std::vector<std::string> argv{binPath("thumbnail_probe")};
        argv.insert(argv.end(), args.begin(), args.end());
        return run(argv, "", 60s);
    }

    // GoogleTest builds a new fixture object for each test, so every case starts with its own
    // output folder; the checks that count its files depend on that.
    TempDir mOut{"thumbnail_out"};
};

struct Made {
    const char* source;
    const char* output;
    // Passed to the program as text. The cases use 2 for pictures, 4 for a video frame and 8 for
    // the cover of a song.
    const char* type;
    int width, height;
    // The name gdk-pixbuf gives the format, not the extension: both .jpg and .jpeg outputs expect
    // "jpeg".
    const char* format;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Made;
// without it a failing case is shown as raw bytes.
void PrintTo(const Made& c, std::ostream* os) { *os << c.source << " as " << c.type << " -> " << c.output; }

class ThumbnailMade : public ThumbnailProbe, public ::testing::WithParamInterface<Made> {};

TEST_P(ThumbnailMade, WritesImageOfExpectedSizeAndFormat) {
    const Made& c = GetParam();
    const std::string out = mOut.file(c.output);
    RunResult r = probe({media(c.source), out, c.type});
    // The exit code is 0 for refusals too, so the printed text is what tells success from failure.
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, " success! ") << r.err;
    int w = 0, h = 0;
    // Reads format and size from the file's content, so a wrong encoding under the right extension
    // is caught. The returned format belongs to gdk-pixbuf and is not freed; the name fetched from
    // it is a copy and is.
    GdkPixbufFormat* format = gdk_pixbuf_get_file_info(out.c_str(), &w, &h);
    ASSERT_NE(format, nullptr) << out;
    gchar* name = gdk_pixbuf_format_get_name(format);
    EXPECT_STREQ(name, c.format);
    g_free(name);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(listDir(mOut.path()).size(), 1u);  // no temporary file left behind
}

// The sizes fit a box of 168x120 with the aspect ratio kept: 640x480 is limited by height (factor
// 0.25, 160x120), 800x100 by width (factor 0.21, 168x21). The 64x48 covers already fit and are not
// enlarged. photo.BMP checks that the case of the extension does not matter.
INSTANTIATE_TEST_SUITE_P(Media, ThumbnailMade,
                         ::testing::Values(Made{"pic_640x480.png", "photo.png", "2", 160, 120, "png"},
                                           Made{"pic_300x400.jpg", "photo.jpg", "2", 90, 120, "jpeg"},
                                           Made{"pic_800x100.png", "photo.BMP", "2", 168, 21, "bmp"},
                                           Made{"clip_320x240.webm", "video.jpeg", "4", 160, 120, "jpeg"},
                                           Made{"clip_320x240.webm", "video.png", "4", 160, 120, "png"},
                                           Made{"song_cover.ogg", "cover.png", "8", 64, 48, "png"},
                                           Made{"song_cover.mp3", "cover.jpg", "8", 64, 48, "jpeg"}),
                         [](const ::testing::TestParamInfo<Made>& info) {
                             return caseName(info.param.source, info.param.output, info.param.type);
                         });

struct Refused {
    const char* source;  // under the media folder; "" for the folder itself
    const char* output;  // under the output folder
    const char* type;
    // A part of the expected error output, enough to show that the case failed for its own reason
    // and not an earlier one.
    const char* reason;
};

void PrintTo(const Refused& c, std::ostream* os) { *os << c.source << " as " << c.type << " -> " << c.output; }

class ThumbnailRefused : public ThumbnailProbe, public ::testing::WithParamInterface<Refused> {};

TEST_P(ThumbnailRefused, FailsWithClearMessageAndNoFile) {
    const Refused& c = GetParam();
    RunResult r = probe({media(c.source), mOut.file(c.output), c.type});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, " fail! ");
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    // Covers partial and temporary files as well: a refused request must leave the folder as empty
    // as it was.
    EXPECT_TRUE(listDir(mOut.path()).empty());
}

// Several sources are sound files asked for the wrong thing: song_plain.ogg has neither video nor
// cover, and clip_320x240.webm, which works as type 4, has no cover for type 8.
INSTANTIATE_TEST_SUITE_P(BadInput, ThumbnailRefused,
                         ::testing::Values(Refused{"missing.png", "x.png", "2", "cannot open source"},
                                           Refused{"", "x.png", "4", "is not a regular file"},
                                           Refused{"pic_640x480.png", "no/such/folder/x.png", "2", "cannot write"},
                                           Refused{"pic_640x480.png", "x.gif", "2", "unsupported extension"},
                                           Refused{"corrupt.jpg", "x.png", "2", "cannot decode picture"},
                                           Refused{"truncated.jpg", "x.png", "2", "Premature end of JPEG file"},
                                           Refused{"huge_20000x20000.png", "x.png", "2",
                                                   "is 20000x20000: over the budget of 40000000 pixels"},
                                           Refused{"zeros_3GiB.png", "x.png", "2", "cannot decode picture"},
                                           Refused{"garbage.webm", "x.png", "4", "cannot decode"},
                                           Refused{"clip_no_frames.webm", "x.png", "4", "no video frame"},
                                           Refused{"song_plain.ogg", "x.png", "4", "has no video stream"},
                                           Refused{"song_plain.ogg", "x.png", "8", "has no cover picture"},
                                           Refused{"clip_320x240.webm", "x.png", "8", "has no cover picture"}),
                         [](const ::testing::TestParamInfo<Refused>& info) {
                             return caseName(info.param.source, info.param.output, info.param.type);
                         });

TEST_F(ThumbnailProbe, CommandLineEdges) {
    // The type argument is left out, which is answered differently from a type that is present but
    // unknown.
    RunResult two = probe({media("pic_640x480.png"), mOut.file("x.png")});
    EXPECT_EQ(two.exitCode, 0);
    EXPECT_EQ(two.out, " error! ");
    // Two numbers outside the types used above and a word that is no number; they share one
    // answer.
    for (const char* type : {"16", "1", "two"}) {
        RunResult other = probe({media("pic_640x480.png"), mOut.file("x.png"), type});
        EXPECT_EQ(other.exitCode, 0);
        EXPECT_EQ(other.out, " can not reach here!  fail! ") << type;
    }
    EXPECT_TRUE(listDir(mOut.path()).empty());
}

}  // namespace
