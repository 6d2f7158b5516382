// Real exports: jobs built from settings run through ffmpeg.exe on small clips, each ending with
// exit 0 and the file in place. The sizes and durations are read back on the Linux side
// (tests/check/export_probe.sh with the .expect files written here); the blurred area is compared
// with a blur-everything reference at the first and the last frame.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_paths.h"
#include "video-editor/export/ffmpeg_job.h"
#include "video-editor/ffmpeg/ffmpeg_process.h"
#include "video-editor/image/image_file.h"
#include "video-editor/image/temp_overlay.h"
#include "video-editor/timeline/piece_edits.h"

namespace {

// Wait limit of 240000 ms (four minutes) for each ffmpeg run and each decode. When RunJob reaches
// it, it ends the process.
constexpr DWORD kRunTimeoutMs = 240000;

// started stays false when StartFfmpegProcess fails, and the other fields then keep their
// defaults. ended is false when the timeout hit and the process was terminated with code 1.
struct FfmpegRun {
    bool started = false;
    bool ended = false;
    DWORD exitCode = 0;
    std::string errors;
};

// Reads until ReadFile fails or returns 0 bytes, which happens once the writer's end is closed.
// Only about the first 1 MiB is kept in into, but reading goes on so the child never blocks on a
// full pipe. A null into discards everything.
void Drain(HANDLE pipe, std::string* into) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
        if (into && into->size() < (1u << 20)) into->append(buffer, got);
}

// Runs a job's arguments and keeps the exit code.
FfmpegRun RunJob(const std::vector<std::wstring>& arguments) {
    FfmpegRun run;
    FfmpegProcess process;
    // If the process cannot be started, the run comes back with started false and nothing else
    // filled in.
    if (!StartFfmpegProcess(arguments, process)) return run;
    run.started = true;
    // Both pipes are read on their own threads during the wait, so a chatty ffmpeg cannot stall on
    // a full pipe and run into the timeout. Standard output is thrown away; standard error is kept
    // for failure messages.
    std::thread out(Drain, process.stdoutRead.get(), nullptr);
    std::thread err(Drain, process.stderrRead.get(), &run.errors);
    run.ended = WaitForSingleObject(process.process.get(), kRunTimeoutMs) == WAIT_OBJECT_0;
    // After a timeout the exit code read below is the 1 given here, not a result of ffmpeg's own.
    if (!run.ended) TerminateProcess(process.process.get(), 1);
    // Waiting again until the process is really gone lets its pipe ends close, so both drain
    // threads finish and the joins return.
    WaitForSingleObject(process.process.get(), INFINITE);
    out.join();
    err.join();
    GetExitCodeProcess(process.process.get(), &run.exitCode);
    return run;
}

// All frames of a file (or of a filtered input) as BGRA.
std::string DecodeFrames(const std::wstring& path, const std::wstring& filter = L"") {
    // -v error limits standard error to real errors. The optional -vf filter sits after the input,
    // and the output is raw BGRA on standard output. The result is therefore width*height*4 bytes
    // per frame, frames back to back.
    std::vector<std::wstring> arguments{FindFfmpeg(), L"-v", L"error", L"-i", path};
    if (!filter.empty()) arguments.insert(arguments.end(), {L"-vf", filter});
    arguments.insert(arguments.end(), {L"-f", L"rawvideo", L"-pix_fmt", L"bgra", L"pipe:1"});
    std::string frames, errors;
    // A failed decode is a non-fatal failure, and whatever bytes were read are still returned,
    // possibly none.
    EXPECT_TRUE(RunFfmpegToCompletion(arguments, &frames, &errors, kRunTimeoutMs));
    return frames;
}

struct Rect {
    int left, top, right, bottom;  // exclusive right and bottom
};

// Mean absolute difference of the colour channels inside a rectangle of two frames.
double MeanDifference(const std::string& a, size_t frameA, const std::string& b, size_t frameB, int width, int height,
                      Rect r) {
    // Both buffers must hold frames of this exact size, and frameA/frameB pick the frame by
    // multiplying with it.
    const size_t frameBytes = size_t(width) * height * 4;
    double sum = 0;
    int count = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            for (int c = 0; c < 3; ++c) {
                // c runs over 0..2, so B, G and R are compared and alpha is left out.
                const size_t at = (size_t(y) * width + x) * 4 + c;
                // Bytes go through uint8_t before widening, so values 128..255 are not read as
                // negative chars.
                sum += std::abs(int(std::uint8_t(a[frameA * frameBytes + at])) - int(std::uint8_t(b[frameB * frameBytes + at])));
                ++count;
            }
    // An empty rectangle gives 0 instead of dividing by zero. For the inside rectangle
    // {46,26,114,64} count is 68*38*3 = 7752.
    return count ? sum / count : 0;
}

// Solid pictures for the overlays: a green caption, a watermark with a blue square in the corner
// and a red logo.
class SolidPainter : public OverlayPainter {
public:
    // A fixed 40x20 caption whatever the settings, so the checks can aim at known pixels.
    bool MeasureCaption(const EditSettings&, float& w, float& h) override {
        w = 40;
        h = 20;
        return true;
    }
    // The fill covers the whole picture, so the caption is entirely green.
    OverlayPaint PaintCaption(const EditSettings&, int w, int h, float, float, const std::wstring& path) override {
        return Solid(path, w, h, 0, 255, 0, w, h);
    }
    // Only the top-left 10x10 is blue. The rest stays at the zero-initialised bytes, which means
    // alpha 0.
    OverlayPaint PaintWatermark(const EditSettings&, int w, int h, const std::wstring& path) override {
        return Solid(path, w, h, 0, 0, 255, 10, 10);
    }
    OverlayPaint PaintLogo(const EditSettings&, int w, int h, const std::wstring& path) override {
        return Solid(path, w, h, 255, 0, 0, w, h);
    }

private:
    // Pixels start as all zero, and the fill is clipped to w by h and written in B, G, R, A order.
    // The result is Done or SaveFailed, following SaveBgraPng.
    static OverlayPaint Solid(const std::wstring& path, int w, int h, int r, int g, int b, int fillW, int fillH) {
        std::vector<std::uint8_t> pixels(size_t(w) * h * 4, 0);
        for (int y = 0; y < fillH && y < h; ++y)
            for (int x = 0; x < fillW && x < w; ++x) {
                std::uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
                p[0] = std::uint8_t(b), p[1] = std::uint8_t(g), p[2] = std::uint8_t(r), p[3] = 255;
            }
        return SaveBgraPng(path, pixels.data(), w, h) ? OverlayPaint::Done : OverlayPaint::SaveFailed;
    }
};

// width and height are the clip's real size. duration is passed both to ResetPieces and as
// sourceDuration.
struct Clip {
    const wchar_t* name;
    int width, height;
    double duration;  // 0: the container does not say
    bool sound;
};
const Clip kSound24{L"export\\sound24_160x90.mp4", 160, 90, 3, true};
// The odd 161x91 size exercises rounding: whole-picture exports of this clip are expected at
// 160x90.
const Clip kSilent60{L"export\\silent60_161x91.mp4", 161, 91, 3, false};
const Clip kUnknown{L"export\\unknown_160x90.mkv", 160, 90, 0, true};

// width, height, duration and audio are the expected output, written to the .expect file and
// checked on the Linux side. The three flags choose which pixel checks run.
struct ExportCase {
    const char* name;
    Clip clip;
    PieceList pieces;  // empty: the whole video as reset gives it
    std::function<void(EditSettings&)> setup;
    int width, height;
    double duration;
    bool audio;
    bool compareBlur;      // the blur region against a blur-everything reference
    bool checkOverlays;    // caption, watermark and logo colours at the first and last frame
    bool checkGreyAndBorder = false;  // grey inside, a red border at 5..7 pixels from the edge
};

class RealExport : public testing::TestWithParam<ExportCase> {
protected:
    // COM is initialised apartment-threaded on the test thread around every case and released
    // after it.
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override { CoUninitialize(); }
};

// The test's inside rectangle, 46..114 by 26..64, lies 6 pixels within centre ± radius on each
// side (80±40, 45±25).
void SetBlur(EditSettings& s) {
    s.blurEnabled = true;
    s.blurShape = BlurShape::Rectangle;
    s.blurCenterX = 80, s.blurCenterY = 45, s.blurRadiusX = 40, s.blurRadiusY = 25;
    s.blurStrength = 50;
}

TEST_P(RealExport, EndsWithTheFileInPlace) {
    const ExportCase& c = GetParam();
    // Without an ffmpeg nothing below can run, so the case stops here.
    ASSERT_FALSE(FindFfmpeg().empty());
    const std::wstring input = FixturePath(c.clip.name);
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(input.c_str())) << testing::PrintToString(input);
    // Widening each char one by one is enough because case names are plain ASCII.
    const std::wstring name(c.name, c.name + strlen(c.name));
    // The output takes the case name, matching the .expect file written below, so the Linux side
    // can pair them.
    const std::wstring output = CheckFolder() + L"\\" + name + L".mp4";

    FfmpegJobRequest request;
    // DeriveGeometry runs before the case's setup, so whatever setup assigns overrides the derived
    // values.
    DeriveGeometry(request.settings, c.clip.width, c.clip.height);
    request.settings.sourceWidth = c.clip.width;
    request.settings.sourceHeight = c.clip.height;
    c.setup(request.settings);
    request.ffmpegPath = FindFfmpeg();
    request.inputPath = input;
    request.outputPath = output;
    // No pieces means the reset list for the clip's duration, which is 0 for the unknown-duration
    // clip.
    request.pieces = c.pieces.empty() ? ResetPieces(c.clip.duration) : c.pieces;
    request.sourceDuration = c.clip.duration;
    request.hasSound = c.clip.sound;
    // The request keeps only a pointer, so the painter must live until the job is built.
    SolidPainter painter;
    request.painter = &painter;
    // The pictures sit in a folder whose name reads like a file pattern.
    TempFolder pictures;
    const std::wstring pictureFolder = pictures / L"kp 50%d";
    // The space and the % in this folder name have to survive into the built arguments unchanged.
    ASSERT_TRUE(CreateDirectoryW(pictureFolder.c_str(), nullptr));
    TempOverlayNaming naming{pictureFolder + L"\\", GetCurrentProcessId(), GetTickCount(), 0};
    request.naming = &naming;
    FfmpegJob job;
    std::wstring error;
    ASSERT_TRUE(BuildFfmpegJob(request, job, error)) << testing::PrintToString(error);
    // Looks for the flag among the job's arguments.
    const bool script = std::find(job.arguments.begin(), job.arguments.end(), L"-filter_complex_script") != job.arguments.end();
    // More than 100 pieces must send the graph through a script file, and 100 or fewer must not.
    // ManyPieces has 300; every other case has at most 3.
    EXPECT_EQ(request.pieces.size() > 100, script);

    const FfmpegRun run = RunJob(job.arguments);
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.ended) << "ffmpeg did not end";
    // On failure, ffmpeg's standard error is printed.
    EXPECT_EQ(0u, run.exitCode) << run.errors;
    EXPECT_TRUE(FinishExport(job, run.exitCode));
    std::vector<std::wstring> temps = job.tempFiles;
    DeleteTempFiles(temps);
    // Together with the next check: the output exists and the partial file is gone once
    // FinishExport has run.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(output.c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(job.partialPath.c_str()));

    // What the Linux side reads back with ffprobe.
    FILE* expect = _wfopen((CheckFolder() + L"\\" + name + L".expect").c_str(), L"wb");
    ASSERT_NE(nullptr, expect);
    // One key=value per line with the duration to three decimals. For graph_from_a_file this is
    // width=160, height=90, duration=75.000, audio=1.
    std::fprintf(expect, "width=%d\nheight=%d\nduration=%.3f\naudio=%d\n", c.width, c.height, c.duration, c.audio ? 1 : 0);
    std::fclose(expect);

    const std::string frames = DecodeFrames(output);
    const size_t frameBytes = size_t(c.width) * c.height * 4;
    ASSERT_GT(frames.size(), 0u);
    // A wrong output size shows up as a remainder here unless the total happens to divide evenly.
    ASSERT_EQ(0u, frames.size() % frameBytes) << "the output is not " << c.width << "x" << c.height;
    const size_t count = frames.size() / frameBytes;

    if (c.compareBlur) {
        // The whole clip goes out, so output frame i is source frame i.
        const std::wstring cut = L"crop=" + std::to_wstring(c.width) + L":" + std::to_wstring(c.height) + L":0:0:exact=1";
        const std::string sharp = DecodeFrames(input, cut);
        // The reference blurs every pixel with the same box blur on luma and chroma.
        const std::string blurred = DecodeFrames(input, cut + L",boxblur=luma_radius=20:luma_power=2:chroma_radius=20:chroma_power=2");
        ASSERT_EQ(sharp.size(), blurred.size());
        const size_t sourceCount = sharp.size() / frameBytes;
        EXPECT_EQ(sourceCount, count) << "the output has as many frames as the source";
        // Inside the region, away from its soft edge; and a band outside it.
        const Rect inside{46, 26, 114, 64};
        const Rect outside{0, 0, 30, 90};
        // Only the first and the last frame are checked.
        for (size_t frame : {size_t(0), count - 1}) {
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            // The frame-count check above is non-fatal, so the source index is clamped in case the
            // output has more frames.
            const size_t source = std::min(frame, sourceCount - 1);
            const double toBlurred = MeanDifference(frames, frame, blurred, source, c.width, c.height, inside);
            const double toSharp = MeanDifference(frames, frame, sharp, source, c.width, c.height, inside);
            // Inside, the output must be close to the blurred reference and clearly far from the
            // sharp one. With toBlurred 2, toSharp must exceed 11.
            EXPECT_LT(toBlurred, 6.0);
            EXPECT_GT(toSharp, toBlurred * 3 + 5);
            // The band x 0..29 lies outside the region and must stay at least twice as close to
            // the sharp frame as to the blurred one.
            const double outsideToSharp = MeanDifference(frames, frame, sharp, source, c.width, c.height, outside);
            const double outsideToBlurred = MeanDifference(frames, frame, blurred, source, c.width, c.height, outside);
            EXPECT_LT(outsideToSharp * 2, outsideToBlurred);
        }
    }
    // Returns {R, G, B} read from the BGRA bytes.
    auto pixel = [&](size_t frame, int x, int y) {
        const size_t at = frame * frameBytes + (size_t(y) * c.width + x) * 4;
        return std::vector<int>{std::uint8_t(frames[at + 2]), std::uint8_t(frames[at + 1]), std::uint8_t(frames[at])};
    };
    if (c.checkGreyAndBorder) {
        for (size_t frame : {size_t(0), count - 1}) {
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            int spread = 0;
            // The 12-pixel margin keeps the border out of the grey check. spread is the largest
            // gap between any two channels of any pixel.
            for (int y = 12; y < c.height - 12; ++y)
                for (int x = 12; x < c.width - 12; ++x) {
                    const auto p = pixel(frame, x, y);
                    spread = std::max({spread, std::abs(p[0] - p[1]), std::abs(p[1] - p[2]), std::abs(p[0] - p[2])});
                }
            EXPECT_LT(spread, 16) << "colour left inside";
            // These points sit 6 pixels in from the left, top and right edges; the right one is x
            // 153 on a 160-wide frame. They fall in the border, which with offset 5 and thickness
            // 3 covers pixels 5..7, so they must be red.
            for (const auto& at : {std::pair{6, 45}, std::pair{80, 6}, std::pair{c.width - 7, 45}}) {
                const auto p = pixel(frame, at.first, at.second);
                EXPECT_GT(p[0], 180) << at.first << "," << at.second;
                EXPECT_LT(p[1], 80) << at.first << "," << at.second;
            }
            // x 2 lies between the frame edge and the border, so R and G should still be close.
            const auto outside = pixel(frame, 2, 45);
            EXPECT_LT(std::abs(outside[0] - outside[1]), 16) << "outside the border";
        }
    }
    if (c.checkOverlays) {
        // Each channel may differ by up to 40, which allows for encoding loss.
        auto similar = [](std::vector<int> got, std::vector<int> want) {
            for (int i = 0; i < 3; ++i)
                if (std::abs(got[i] - want[i]) > 40) return false;
            return true;
        };
        for (size_t frame : {size_t(0), count - 1}) {
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            EXPECT_TRUE(similar(pixel(frame, 4, 4), {0, 0, 255})) << "watermark";
            // (30,40) is 10,10 past the caption position 20,30, inside its 40x20 picture. (120,60)
            // is 10,5 past the logo position 110,55, inside a 20-wide logo with a 20:10 natural
            // size.
            EXPECT_TRUE(similar(pixel(frame, 30, 40), {0, 255, 0})) << "caption";
            EXPECT_TRUE(similar(pixel(frame, 120, 60), {255, 0, 0})) << "logo";
        }
    }
}

// 300 pieces of 0.25 s each add up to the 75 s expected, well past the 100-piece script threshold.
PieceList ManyPieces() {
    PieceList pieces;
    for (int i = 0; i < 300; ++i) pieces.push_back({1.0, 1.25});
    return pieces;
}

// Fields in order: name, clip, pieces, setup, expected width, height, duration, audio,
// compareBlur, checkOverlays, checkGreyAndBorder. Piece durations add up to the expected one, e.g.
// 0.5 + 0.5 + 1 = 2. Odd crops are expected one pixel smaller, e.g. 101x61 gives 100x60.
const ExportCase kCases[] = {
    {"graph_from_a_file", kSound24, ManyPieces(), [](EditSettings&) {}, 160, 90, 75, true, false, false},
    {"pieces_with_sound", kSound24, {{0, 1}, {2, 3}}, [](EditSettings&) {}, 160, 90, 2, true, false, false},
    {"pieces_silent_60fps", kSilent60, {{0.2, 0.7}, {1, 1.5}, {2, 3}}, [](EditSettings&) {}, 160, 90, 2, false, false, false},
    {"crop_one_piece", kSound24, {{0.5, 2.5}},
     [](EditSettings& s) { s.cropEnabled = true; s.cropX = 10; s.cropY = 11; s.cropWidth = 101; s.cropHeight = 61; },
     100, 60, 2, true, false, false},
    {"crop_past_the_edge", kSilent60, {},
     [](EditSettings& s) { s.cropEnabled = true; s.cropX = 150; s.cropY = 85; s.cropWidth = 21; s.cropHeight = 11; },
     20, 10, 3, false, false, false},
    {"blur_odd_60fps", kSilent60, {}, SetBlur, 160, 90, 3, false, true, false},
    {"blur_on_a_tiny_crop", kSound24, {},
     [](EditSettings& s) {
         SetBlur(s);
         // A 3x2 crop inside the blurred area is expected to come out at 2x2.
         s.cropEnabled = true, s.cropX = 79, s.cropY = 44, s.cropWidth = 3, s.cropHeight = 2;
     },
     2, 2, 3, true, false, false},
    {"blur_unknown_duration", kUnknown, {}, SetBlur, 160, 90, 3, true, true, false},
    {"colour_and_border", kSound24, {},
     [](EditSettings& s) {
         s.grayscale = true, s.brightness = 20, s.contrast = -10;
         // Offset 5 and thickness 3 put the red border at pixels 5..7, where the test probes it.
         s.borderEnabled = true, s.borderColor = {255, 0, 0}, s.borderThickness = 3, s.borderOffset = 5;
     },
     160, 90, 3, true, false, false, true},
    {"overlays", kSilent60, {},
     [](EditSettings& s) {
         s.captionEnabled = true, s.captionX = 20, s.captionY = 30, s.captionAngle = 0;
         s.watermarkEnabled = true;
         s.logoEnabled = true, s.logo.loadCounter = 1, s.logo.naturalWidth = 20, s.logo.naturalHeight = 10;
         s.logoWidth = 20, s.logoX = 110, s.logoY = 55, s.logoOpacity = 100;
     },
     160, 90, 3, false, false, true},
    {"overlays_unknown_duration", kUnknown, {},
     [](EditSettings& s) {
         s.captionEnabled = true, s.captionX = 20, s.captionY = 30;
         s.watermarkEnabled = true;
         s.logoEnabled = true, s.logo.loadCounter = 1, s.logo.naturalWidth = 20, s.logo.naturalHeight = 10;
         s.logoWidth = 20, s.logoX = 110, s.logoY = 55;
         s.borderEnabled = true, s.borderOffset = 45;  // no inside left: no border
     },
     160, 90, 3, true, false, true},
};

// Each instance is named after its case, the same name its output and .expect files use.
INSTANTIATE_TEST_SUITE_P(Clips, RealExport, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ExportCase>& info) { return std::string(info.param.name); });

// A failed run leaves neither the partial file nor a changed output.
TEST(RealExportFailure, FailedRunKeepsTheOldOutput) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    TempFolder folder;
    const std::wstring output = folder / L"out.mp4";
    {
        // Leaves a 3-byte "old" file at the output path for the failed run to leave alone.
        HANDLE file = CreateFileW(output.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, "old", 3, &written, nullptr);
        CloseHandle(file);
    }
    FfmpegJobRequest request;
    request.settings.sourceWidth = 160;
    request.settings.sourceHeight = 90;
    request.ffmpegPath = FindFfmpeg();
    // The input does not exist, so ffmpeg must end with a non-zero code. No painter or naming is
    // set here.
    request.inputPath = folder / L"no such input.mp4";
    request.outputPath = output;
    request.pieces = ResetPieces(3);
    request.sourceDuration = 3;
    FfmpegJob job;
    std::wstring error;
    ASSERT_TRUE(BuildFfmpegJob(request, job, error));
    const FfmpegRun run = RunJob(job.arguments);
    ASSERT_TRUE(run.started);
    EXPECT_NE(0u, run.exitCode);
    EXPECT_FALSE(FinishExport(job, run.exitCode));
    // Only the low size word is read, which is enough to see that the size is still 3.
    EXPECT_EQ(3, [&] {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        GetFileAttributesExW(output.c_str(), GetFileExInfoStandard, &data);
        return int(data.nFileSizeLow);
    }());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(job.partialPath.c_str()));
    CoUninitialize();
}

}  // namespace
