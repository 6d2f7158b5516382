// What the probe reads from ffmpeg's description of an input: texts in the shapes ffmpeg 4.1
// prints, and hostile ones.
#include <gtest/gtest.h>

#include <string>

#include "video-editor/preview/probe_parser.h"

namespace {

// ffmpeg's text with CRLF line ends. The title metadata carries a decoy size and fps that must not
// be taken, and "30k tbn" and "59.94 tbc" must not be read as fps. The stream gives 640x360 at
// 29.97, and 1:02.50 is 62.5 seconds.
const char kMp4WithSound[] =
    "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'C:\\clips\\a.mp4':\r\n"
    "  Metadata:\r\n"
    "    major_brand     : isom\r\n"
    "    title           : Video: 1920x1080, 60 fps\r\n"
    "  Duration: 00:01:02.50, start: 0.000000, bitrate: 85 kb/s\r\n"
    "    Stream #0:0(und): Video: h264 (High) (avc1 / 0x31637661), yuv420p, 640x360 [SAR 1:1 DAR "
    "16:9], 1205 kb/s, 29.97 fps, 29.97 tbr, 30k tbn, 59.94 tbc (default)\r\n"
    "    Metadata:\r\n"
    "      handler_name    : VideoHandler\r\n"
    "    Stream #0:1(und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, stereo, fltp, 128 kb/s "
    "(default)\r\n"
    "At least one output file must be specified\r\n";

// Both a rotate tag of 90 and a display matrix of -90 degrees are present; the expected rotation
// is -90 and the size stays 64x48.
const char kRotated[] =
    "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'r.mp4':\n"
    "  Duration: 00:00:02.00, start: 0.000000, bitrate: 85 kb/s\n"
    "    Stream #0:0(und): Video: h264 (Constrained Baseline) (avc1 / 0x31637661), yuv420p, 64x48, "
    "4 kb/s, 25 fps, 25 tbr, 12800 tbn, 50 tbc (default)\n"
    "    Metadata:\n"
    "      rotate          : 90\n"
    "      handler_name    : VideoHandler\n"
    "    Side data:\n"
    "      displaymatrix: rotation of -90.00 degrees\n"
    "At least one output file must be specified\n";

// The size follows a hexadecimal codec tag with no colour format between them.
const char kHexTag[] =
    "Input #0, avi, from 'x.avi':\n"
    "  Duration: 00:00:10.04, start: 0.000000, bitrate: 1000 kb/s\n"
    "    Stream #0:0: Video: mpeg4 (Simple Profile) (XVID / 0x44495658), 320x240 [SAR 1:1 DAR "
    "4:3], 800 kb/s, 25 fps, 25 tbr, 25 tbn, 25k tbc\n";

// An N/A duration leaves 0, and a parenthesised note after the pixel format comes before the size.
const char kRawStream[] =
    "Input #0, h264, from 'kp-raw.h264':\n"
    "  Duration: N/A, bitrate: N/A\n"
    "    Stream #0:0: Video: h264 (Constrained Baseline), yuv420p(progressive), 64x48 [SAR 1:1 DAR "
    "4:3], 25 fps, 25 tbr, 1200k tbn, 50 tbc\n";

// Rotation printed for a stream other than the first video stream belongs to that stream.
const char kRotationElsewhere[] =
    "  Duration: 00:00:05.00, start: 0.000000, bitrate: 85 kb/s\n"
    "    Stream #0:0: Video: h264, yuv420p, 100x50, 25 fps\n"
    "    Metadata:\n"
    "      comment         : displaymatrix: rotation of 90.00 degrees\n"
    "    Stream #0:1: Video: mjpeg, yuvj420p, 300x300, 90k tbr (attached pic)\n"
    "    Side data:\n"
    "      displaymatrix: rotation of 90.00 degrees\n"
    "  displaymatrix: rotation of 90.00 degrees\n";

// A probe text and the ProbeResult the parser must return for it.
struct Case {
    const char* name;
    std::string text;
    ProbeResult expected;
};

// Builds an expected ProbeResult from values in the order found, size, fps, duration, rotation,
// audio.
ProbeResult R(bool found, int w, int h, double fps, double duration, int rotation, bool audio) {
    ProbeResult r;
    r.found = found;
    r.width = w;
    r.height = h;
    r.fps = fps;
    r.duration = duration;
    r.rotation = rotation;
    r.hasAudio = audio;
    return r;
}

// Concatenates n copies of s; n = 0 gives an empty string.
std::string Repeat(const std::string& s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

// 20000x100 is refused and the next stream's 16384x16384 is taken. In "one digit before x", 6x48
// and 0x1234 are passed over for 64x480, and "a64x48" is skipped for 32x16. Sound only is not
// found yet keeps its duration and audio. 02:03:04.25 is 7200 + 180 + 4.25 = 7384.25 seconds. A
// Stream line without a colon is not a stream.
TEST(ProbeParser, ReadsTheShapesFfmpegPrints) {
    // In the last case, kProbeTextLimit / 2 copies of the two-byte "x\n" fill exactly
    // kProbeTextLimit bytes, so the stream line starts at the limit and is never read. In the one
    // before it, kProbeLineLimit commas push the size past the line limit.
    const Case cases[] = {
        {"mp4 with sound", kMp4WithSound, R(true, 640, 360, 29.97, 62.5, 0, true)},
        {"rotated", kRotated, R(true, 64, 48, 25, 2, -90, false)},
        {"hex codec tag", kHexTag, R(true, 320, 240, 25, 10.04, 0, false)},
        {"unknown duration", kRawStream, R(true, 64, 48, 25, 0, 0, false)},
        {"rotation of another stream", kRotationElsewhere, R(true, 100, 50, 25, 5, 0, false)},
        {"not a video",
         "[mov,mp4,m4a,3gp,3g2,mj2 @ 0000000000451240] moov atom not found\n"
         "C:\\x.mp4: Invalid data found when processing input\n",
         R(false, 0, 0, 0, 0, 0, false)},
        {"sound only",
         "  Duration: 00:00:03.00, start: 0.000000, bitrate: 64 kb/s\n"
         "    Stream #0:0: Audio: mp3, 44100 Hz, stereo, fltp, 64 kb/s\n",
         R(false, 0, 0, 0, 3, 0, true)},
        {"empty", "", R(false, 0, 0, 0, 0, 0, false)},
        {"size too large, next stream taken",
         "    Stream #0:0: Video: rawvideo, bgra, 20000x100, 25 fps\n"
         "    Stream #0:1: Video: rawvideo, bgra, 16384x16384, 1000k fps\n",
         R(true, 16384, 16384, 0, 0, 0, false)},
        {"digits that overflow", "    Stream #0:0: Video: x, 99999999999999999999x5, 5x99999999999999999999\n",
         R(false, 0, 0, 0, 0, 0, false)},
        {"zero side", "    Stream #0:0: Video: x, 00x48, 64x48\n", R(true, 64, 48, 0, 0, 0, false)},
        {"one digit before x", "    Stream #0:0: Video: x, 6x48, 0x1234 64x480\n", R(true, 64, 480, 0, 0, 0, false)},
        {"digits glued to text", "    Stream #0:0: Video: x, a64x48, 32x16\n", R(true, 32, 16, 0, 0, 0, false)},
        {"fps not a number", "    Stream #0:0: Video: x, 32x16, abc fps\n", R(true, 32, 16, 0, 0, 0, false)},
        {"duration hours", "  Duration: 02:03:04.25, start: 0\n", R(false, 0, 0, 0, 7384.25, 0, false)},
        {"duration broken", "  Duration: 02:xx:04.25, start: 0\n", R(false, 0, 0, 0, 0, 0, false)},
        {"huge rotation",
         "    Stream #0:0: Video: x, 32x16\n      displaymatrix: rotation of 1e308 degrees\n"
         "      displaymatrix: rotation of 99999999999999999999999999999999999 degrees\n",
         R(true, 32, 16, 0, 0, 1, false)},
        {"stream line without kind", "    Stream #0:0 Video 32x16\n", R(false, 0, 0, 0, 0, 0, false)},
        {"line longer than the limit",
         "    Stream #0:0: Video: x, " + std::string(kProbeLineLimit, ',') + " 32x16\n",
         R(false, 0, 0, 0, 0, 0, false)},
        {"video after the text limit", Repeat("x\n", kProbeTextLimit / 2) + "    Stream #0:0: Video: x, 32x16\n",
         R(false, 0, 0, 0, 0, 0, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each field is compared on its own, fps and duration within 1e-9, so one case can report
        // several mismatches.
        ProbeResult r = ParseProbe(c.text);
        EXPECT_EQ(r.found, c.expected.found);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
        EXPECT_NEAR(r.fps, c.expected.fps, 1e-9);
        EXPECT_NEAR(r.duration, c.expected.duration, 1e-9);
        EXPECT_EQ(r.rotation, c.expected.rotation);
        EXPECT_EQ(r.hasAudio, c.expected.hasAudio);
    }
}

// Among the angles given, only ±90 and ±270 count as quarter turns; 0, 180, 360 and 45 do not.
TEST(ProbeParser, QuarterTurns) {
    const struct {
        int rotation;
        bool quarter;
    } cases[] = {{0, false}, {90, true}, {-90, true}, {180, false}, {270, true}, {-270, true}, {360, false}, {45, false}};
    for (auto c : cases) EXPECT_EQ(ProbeQuarterTurn(c.rotation), c.quarter) << c.rotation;
}

}  // namespace
