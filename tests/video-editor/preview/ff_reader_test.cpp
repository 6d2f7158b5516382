// The ffmpeg reader with the real ffmpeg.exe: what its description of each preview clip yields,
// and frames read one ffmpeg run at a time.
#include "video-editor/preview/ff_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/test_paths.h"

namespace {

TEST(FfReader, DescriptionsOfThePreviewClips) {
    const struct {
        const wchar_t* fixture;
        bool found;
        int width, height;
        double duration;
        int absRotation;
        bool sound;
    } cases[] = {
        {L"kp-solid.mp4", true, 64, 48, 2, 0, true},
        {L"kp-halves.mp4", true, 96, 64, 3, 0, false},
        {L"kp-rotated.mp4", true, 64, 48, 2, 90, true},  // as stored; shown turned
        {L"kp-odd.mp4", true, 65, 49, 1, 0, false},
        {L"kp-raw.h264", true, 64, 48, 0, 0, false},
        {L"kp-not-video.mp4", false, 0, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fixture, c.fixture + wcslen(c.fixture)));
        ProbeResult probe;
        ASSERT_TRUE(ProbeVideoFile(FixturePath(c.fixture), probe));
        EXPECT_EQ(probe.found, c.found);
        EXPECT_EQ(probe.width, c.width);
        EXPECT_EQ(probe.height, c.height);
        EXPECT_NEAR(probe.duration, c.duration, 0.05);
        EXPECT_EQ(std::abs(probe.rotation), c.absRotation);
        EXPECT_EQ(probe.hasAudio, c.sound);
        if (c.found) {
            EXPECT_NEAR(probe.fps, 25, 1e-9);
        }
    }
}

TEST(FfReader, OpensTurnedAndReadsFrames) {
    FfReader reader;
    VideoInfo info;
    ASSERT_TRUE(reader.Open(FixturePath(L"kp-rotated.mp4"), info));
    EXPECT_TRUE(info.throughFfmpeg);
    EXPECT_EQ(info.width, 48);
    EXPECT_EQ(info.height, 64);
    EXPECT_NEAR(info.fps, 25, 1e-9);
    VideoFrame frame;
    ASSERT_TRUE(reader.ReadFrame(1.0, frame));
    EXPECT_EQ(frame.width, 48);
    EXPECT_EQ(frame.height, 64);
    EXPECT_EQ(frame.pixels.size(), size_t(48 * 64 * 4));
    EXPECT_DOUBLE_EQ(frame.time, 1.0);
    // Past the end ffmpeg writes no frame: too few bytes, no frame.
    VideoFrame none;
    EXPECT_FALSE(reader.ReadFrame(100.0, none));
    EXPECT_TRUE(none.pixels.empty());
    // A file ffmpeg cannot read does not open.
    FfReader broken;
    VideoInfo brokenInfo;
    EXPECT_FALSE(broken.Open(FixturePath(L"kp-not-video.mp4"), brokenInfo));
    EXPECT_FALSE(brokenInfo.throughFfmpeg);
}

}  // namespace
