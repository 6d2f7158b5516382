// The export's argument list and filter graph, the overlay pictures it makes and cleans up, and
// putting the written file in place.
#include "video-editor/export/ffmpeg_job.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_paths.h"
#include "video-editor/ffmpeg/ffmpeg_process.h"
#include "video-editor/image/image_file.h"

namespace {

// Cuts at every bar and keeps empty parts, so "a||b" gives {"a", "", "b"}. On the last part bar is
// npos and substr takes the rest.
std::vector<std::wstring> Split(const std::wstring& text) {
    std::vector<std::wstring> parts;
    size_t from = 0;
    for (;;) {
        const size_t bar = text.find(L'|', from);
        parts.push_back(text.substr(from, bar - from));
        if (bar == std::wstring::npos) return parts;
        from = bar + 1;
    }
}

// Puts a bar before every part and after the last, so {"-i", "x"} becomes "|-i|x|" and a search
// for "|-i|" matches whole arguments only.
std::wstring Join(const std::vector<std::wstring>& parts) {
    std::wstring text;
    for (const auto& part : parts) text += L"|" + part;
    return text + L"|";
}

// Writes small real PNGs and remembers the sizes it was asked for.
class RecordingPainter : public OverlayPainter {
public:
    // The caption box that MeasureCaption reports, 300x80 unless a case changes it.
    float boxWidth = 300, boxHeight = 80;
    // What each Paint call reports. SaveFailed still writes the file; DrawFailed writes nothing.
    OverlayPaint captionResult = OverlayPaint::Done, watermarkResult = OverlayPaint::Done,
                 logoResult = OverlayPaint::Done;
    // The sizes from the latest call of each kind, 0 when that kind was never asked for.
    int captionW = 0, captionH = 0, watermarkW = 0, watermarkH = 0, logoW = 0, logoH = 0;

    bool MeasureCaption(const EditSettings&, float& w, float& h) override {
        w = boxWidth;
        h = boxHeight;
        return true;
    }
    OverlayPaint PaintCaption(const EditSettings&, int w, int h, float, float, const std::wstring& path) override {
        captionW = w;
        captionH = h;
        return Write(path, captionResult);
    }
    OverlayPaint PaintWatermark(const EditSettings&, int w, int h, const std::wstring& path) override {
        watermarkW = w;
        watermarkH = h;
        return Write(path, watermarkResult);
    }
    OverlayPaint PaintLogo(const EditSettings&, int w, int h, const std::wstring& path) override {
        logoW = w;
        logoH = h;
        return Write(path, logoResult);
    }

private:
    static OverlayPaint Write(const std::wstring& path, OverlayPaint result) {
        const std::uint8_t pixel[4] = {0, 0, 255, 255};
        if (result != OverlayPaint::DrawFailed) SaveBgraPng(path, pixel, 1, 1);  // a failed save may leave a file
        return result;
    }
};

class FfmpegJobTest : public testing::Test {
protected:
    void SetUp() override {
        // Each test runs in its own COM apartment, closed in TearDown.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        folder = temp.path() + L"\\";
        // Overlay files go in the temp folder under names built from these values; Png gives the
        // name of the n-th file, counting from 1.
        naming = {folder, 4242, 1000000, 0};
        // A 60 s 1920x1080 source with sound, one piece covering all of it, and a 400x100 logo
        // picture. Cases change only what they test.
        request.ffmpegPath = L"C:\\Apps\\ffmpeg.exe";
        request.inputPath = L"C:\\Video\\clip.mov";
        request.outputPath = L"C:\\Video\\clip_edit.mp4";
        request.sourceDuration = 60;
        request.hasSound = true;
        request.settings.sourceWidth = 1920;
        request.settings.sourceHeight = 1080;
        request.pieces = {{0, 60}};
        request.painter = &painter;
        request.naming = &naming;
        request.settings.logo.naturalWidth = 400;
        request.settings.logo.naturalHeight = 100;
        request.settings.logo.loadCounter = 1;
    }
    void TearDown() override { CoUninitialize(); }

    std::wstring Png(int number) const { return folder + L"kp_4242_1000000_" + std::to_wstring(number) + L".png"; }
    int FilesInFolder() const {
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
        int count = 0;
        if (find == INVALID_HANDLE_VALUE) return 0;
        do {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++count;
        } while (FindNextFileW(find, &data));
        FindClose(find);
        return count;
    }

    TempFolder temp;
    std::wstring folder;
    TempOverlayNaming naming;
    RecordingPainter painter;
    FfmpegJobRequest request;
};

TEST_F(FfmpegJobTest, WorkedExampleWithLoopingMaskSingleFramePicturesExactCropAndPartialOutput) {
    EditSettings& s = request.settings;
    request.pieces = {{0, 10}, {20, 60}};
    s.cropEnabled = true;
    // The 1201x701 crop at (100, 50) is evened down to 1200x700. The caption (140, 90) and logo
    // (1500, 60) are given in source pixels and land at 40:40 and 1400:10 once the crop origin is
    // taken off.
    s.cropX = 100, s.cropY = 50, s.cropWidth = 1201, s.cropHeight = 701;
    s.blurEnabled = true;
    s.blurShape = BlurShape::Ellipse;
    s.blurCenterX = 700, s.blurCenterY = 400, s.blurRadiusX = 100, s.blurRadiusY = 60;
    s.blurStrength = 50;
    s.brightness = 10, s.contrast = -20;
    s.borderEnabled = true, s.borderColor = {255, 0, 0}, s.borderThickness = 5, s.borderOffset = 20;
    s.captionEnabled = true, s.captionX = 140, s.captionY = 90, s.captionAngle = 0;
    // A logo 200 wide from a 400x100 picture keeps its shape, so the painter gets 200x50. Opacity
    // 80 becomes aa=0.80.
    s.logoEnabled = true, s.logoWidth = 200, s.logoX = 1500, s.logoY = 60, s.logoOpacity = 80;

    FfmpegJob job;
    std::wstring error;
    ASSERT_TRUE(BuildFfmpegJob(request, job, error)) << error;
    const std::wstring graph =
        L"[0:v]trim=start=0.000:end=10.000,setpts=PTS-STARTPTS[vseg0];"
        L"[0:v]trim=start=20.000:end=60.000,setpts=PTS-STARTPTS[vseg1];"
        L"[vseg0][vseg1]concat=n=2:v=1:a=0[joined];"
        L"[0:a]atrim=start=0.000:end=10.000,asetpts=PTS-STARTPTS[aseg0];"
        L"[0:a]atrim=start=20.000:end=60.000,asetpts=PTS-STARTPTS[aseg1];"
        L"[aseg0][aseg1]concat=n=2:v=0:a=1[joinedaudio];"
        L"[joined]crop=1200:700:100:50:exact=1[cropped];"
        L"[cropped]split=2[blur_bg][blur_src];"
        L"[blur_src]boxblur=luma_radius=20:luma_power=2:chroma_radius=20:chroma_power=2[blurred];"
        L"[blurred][1:v]alphamerge[blur_alpha];"
        L"[blur_bg][blur_alpha]overlay=0:0:format=auto[blur_done];"
        L"[blur_done]eq=contrast=0.800:brightness=0.050:saturation=1.000[eqdone];"
        L"[eqdone]drawbox=x=20:y=20:w=iw-40:h=ih-40:color=0xff0000:t=5[bordered];"
        L"[bordered][3:v]overlay=40:40[texted];"
        L"[2:v]scale=200:-1,format=rgba,colorchannelmixer=aa=0.80[logo_scaled];"
        L"[texted][logo_scaled]overlay=1400:10[logoed];"
        L"[logoed]scale=trunc(iw/2)*2:trunc(ih/2)*2[final]";
    // Only the blur mask is looped; the caption and logo are single frames. The mask is input 1,
    // the logo input 2 and the caption input 3, though the files are numbered mask, caption, logo.
    std::vector<std::wstring> expected = Split(
        L"C:\\Apps\\ffmpeg.exe|-y|-progress|pipe:1|-nostats|-hide_banner|-i|C:\\Video\\clip.mov|"
        L"-loop|1|-f|image2|-pattern_type|none|-i|" + Png(1) + L"|"
        L"-f|image2|-pattern_type|none|-i|" + Png(3) + L"|"
        L"-f|image2|-pattern_type|none|-i|" + Png(2) + L"|"
        L"-filter_complex|GRAPH|-map|[final]|-map|[joinedaudio]|-c:v|libx264|-preset|medium|-crf|20|-pix_fmt|yuv420p|"
        L"-c:a|aac|-b:a|192k|-movflags|+faststart|C:\\Video\\clip_edit.partial.mp4");
    for (auto& part : expected)
        if (part == L"GRAPH") part = graph;
    EXPECT_EQ(expected, job.arguments);
    // tempFiles lists the files in numbering order, not input order.
    EXPECT_EQ((std::vector<std::wstring>{Png(1), Png(2), Png(3)}), job.tempFiles);
    // Pieces 0-10 and 20-60 give 10 + 40 = 50 s.
    EXPECT_DOUBLE_EQ(50, job.expectedDuration);
    EXPECT_EQ(L"C:\\Video\\clip_edit.mp4", job.outputPath);
    EXPECT_EQ(L"C:\\Video\\clip_edit.partial.mp4", job.partialPath);
    EXPECT_EQ(300, painter.captionW);
    EXPECT_EQ(80, painter.captionH);
    EXPECT_EQ(200, painter.logoW);
    EXPECT_EQ(50, painter.logoH);
    // A job built successfully leaves its overlay files on disk for ffmpeg to read.
    for (const auto& path : job.tempFiles) EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
}

TEST_F(FfmpegJobTest, OnePieceExampleWritesThePartialOutput) {
    request.pieces = {{12.5, 30}};
    FfmpegJob job;
    std::wstring error;
    ASSERT_TRUE(BuildFfmpegJob(request, job, error)) << error;
    // One piece is cut by seeking the input: -ss 12.500 and -t 30 - 12.5 = 17.500. The graph has
    // no trim, and sound is mapped as the optional 0:a?.
    EXPECT_EQ(Split(L"C:\\Apps\\ffmpeg.exe|-y|-progress|pipe:1|-nostats|-hide_banner|-ss|12.500|-t|17.500|"
                    L"-i|C:\\Video\\clip.mov|-filter_complex|[0:v]scale=trunc(iw/2)*2:trunc(ih/2)*2[final]|"
                    L"-map|[final]|-map|0:a?|-c:v|libx264|-preset|medium|-crf|20|-pix_fmt|yuv420p|"
                    L"-c:a|aac|-b:a|192k|-movflags|+faststart|C:\\Video\\clip_edit.partial.mp4"),
              job.arguments);
    EXPECT_TRUE(job.tempFiles.empty());
    EXPECT_DOUBLE_EQ(17.5, job.expectedDuration);
}

TEST_F(FfmpegJobTest, EdgeCasesTable) {
    // Duration sentinel: cases set to kAny skip the duration check.
    const double kAny = -1;
    // A piece within 0.05 s of each end counts as the whole video, so neither -ss nor trim
    // appears. A crop is moved to stay inside the source, so 101x50 at (1900, 1070) becomes 100x50
    // at (1920 - 100, 1080 - 50) = (1820, 1030).
    const struct Case {
        const char* name;
        // A crop is never narrower than 2, and widths such as 1201 and 201 are evened down to 1200
        // and 200. Logo opacity is clamped to 0.00..1.00, while a negative logo position is kept.
        std::function<void(FfmpegJobRequest&)> setup;
        // A border box is drawn only while some inside remains: 40 - 2 x 20 = 0 drops it, while 40
        // - 2 x 19 = 2 and 41 - 2 x 20 = 1 keep it.
        std::vector<std::wstring> present;  // pieces of "|"-joined arguments
        // With blur, an odd 161x91 source is cropped to 160x90 before the mask is applied. Without
        // blur, only the final scale evens it.
        std::vector<std::wstring> absent;
        // Caption placement keeps the centre of the 300x80 box at (140+150, 90+40) = (290, 130).
        // Turned 90 degrees the box is 80x300, giving the corner (250, -20). At 45 degrees it is
        // about 268.7 square, painted as 269, so the corner 155.5, -4.5 rounds away from zero to
        // 156, -5.
        double duration;
    } cases[] = {
        {"whole video within 0.05 s", [](auto& r) { r.pieces = {{0.04, 59.96}}; },
         {L"|-hide_banner|-i|", L"|-map|0:a?|", L"|-c:a|aac|"}, {L"|-ss|", L"trim", L"|-t|"}, 60},
        {"starting at 0.03 s is the whole video", [](auto& r) { r.pieces = {{0.03, 60}}; }, {}, {L"|-ss|"}, 60},
        {"unknown duration", [](auto& r) { r.sourceDuration = 0; r.pieces = {{0, 0}}; },
         {L"|-map|0:a?|"}, {L"|-ss|", L"trim"}, 0},
        {"pieces without sound", [](auto& r) { r.hasSound = false; r.pieces = {{0, 10}, {20, 30}}; },
         {L"|-an|", L"concat=n=2:v=1:a=0[joined]"}, {L"[0:a]", L"-c:a", L"joinedaudio"}, 20},
        {"pieces with audio off", [](auto& r) { r.settings.audioOff = true; r.pieces = {{0, 10}, {20, 30}}; },
         {L"|-an|"}, {L"[0:a]", L"-c:a"}, 20},
        {"one piece with audio off", [](auto& r) { r.settings.audioOff = true; },
         {L"|-an|"}, {L"0:a?", L"-c:a"}, 60},
        {"crop width 1201", [](auto& r) { auto& s = r.settings; s.cropEnabled = true; s.cropX = 10; s.cropY = 20; s.cropWidth = 1201; s.cropHeight = 301; },
         {L"[0:v]crop=1200:300:10:20:exact=1[cropped];[cropped]scale"}, {}, kAny},
        {"crop width 1 is two wide", [](auto& r) { auto& s = r.settings; s.cropEnabled = true; s.cropX = 100; s.cropY = 50; s.cropWidth = 1; s.cropHeight = 1; },
         {L"crop=2:2:100:50:exact=1"}, {}, kAny},
        {"crop kept inside the source", [](auto& r) { auto& s = r.settings; s.cropEnabled = true; s.cropX = 1900; s.cropY = 1070; s.cropWidth = 101; s.cropHeight = 50; },
         {L"crop=100:50:1820:1030:exact=1"}, {}, kAny},
        {"blur strength 1", [](auto& r) { r.settings.blurEnabled = true; r.settings.blurStrength = 1; },
         {L"luma_radius=1:luma_power=2:chroma_radius=1:chroma_power=2"}, {L"crop"}, kAny},
        {"blur strength 100 on a small crop", [](auto& r) { auto& s = r.settings; s.blurEnabled = true; s.blurStrength = 100; s.cropEnabled = true; s.cropWidth = 30; s.cropHeight = 14; },
         {L"luma_radius=7:luma_power=2:chroma_radius=3:chroma_power=2"}, {}, kAny},
        {"blur on a 2x2 output", [](auto& r) { auto& s = r.settings; s.blurEnabled = true; s.cropEnabled = true; s.cropWidth = 2; s.cropHeight = 2; },
         {L"luma_radius=1:luma_power=2:chroma_radius=0:chroma_power=2"}, {}, kAny},
        {"blur on an odd source without crop", [](auto& r) { auto& s = r.settings; s.blurEnabled = true; s.sourceWidth = 161; s.sourceHeight = 91; },
         {L"|[0:v]crop=160:90:0:0:exact=1[cropped];[cropped]split=2[blur_bg][blur_src];", L"|-loop|1|-f|image2|-pattern_type|none|-i|"},
         {L"|-t|", L"-shortest"}, kAny},
        {"odd source without blur is not cut", [](auto& r) { r.settings.sourceWidth = 161; r.settings.sourceHeight = 91; },
         {L"|[0:v]scale=trunc(iw/2)*2:trunc(ih/2)*2[final]|"}, {L"crop"}, kAny},
        {"grey picture", [](auto& r) { r.settings.grayscale = true; },
         {L"|[0:v]eq=contrast=1.000:brightness=0.000:saturation=0.000[eqdone];[eqdone]scale"}, {}, kAny},
        {"border colour in lower-case hex", [](auto& r) { auto& s = r.settings; s.borderEnabled = true; s.borderColor = {0xAB, 0x0C, 0xFF}; s.borderThickness = 7; s.borderOffset = 0; },
         {L"[0:v]drawbox=x=0:y=0:w=iw-0:h=ih-0:color=0xab0cff:t=7[bordered]"}, {}, kAny},
        {"border offset leaving no inside", [](auto& r) { auto& s = r.settings; s.borderEnabled = true; s.cropEnabled = true; s.cropWidth = 40; s.cropHeight = 100; s.borderOffset = 20; },
         {}, {L"drawbox"}, kAny},
        {"border offset leaving a line", [](auto& r) { auto& s = r.settings; s.borderEnabled = true; s.cropEnabled = true; s.cropWidth = 40; s.cropHeight = 100; s.borderOffset = 19; },
         {L"drawbox=x=19:y=19:w=iw-38:h=ih-38"}, {}, kAny},
        {"border offset against an odd source", [](auto& r) { auto& s = r.settings; s.borderEnabled = true; s.sourceWidth = 41; s.sourceHeight = 101; s.borderOffset = 20; },
         {L"drawbox=x=20:y=20:w=iw-40"}, {}, kAny},
        {"logo width 0", [](auto& r) { r.settings.logoEnabled = true; r.settings.logoWidth = 0; },
         {L"|-f|image2|-pattern_type|none|-i|", L"[1:v]scale=2:-1,format=rgba,colorchannelmixer=aa=1.00[logo_scaled]"}, {L"-loop"}, kAny},
        {"logo width 201, opacity over 100", [](auto& r) { auto& s = r.settings; s.logoEnabled = true; s.logoWidth = 201; s.logoOpacity = 150; s.logoX = -5; s.logoY = 7; },
         {L"[1:v]scale=200:-1,format=rgba,colorchannelmixer=aa=1.00[logo_scaled];[0:v][logo_scaled]overlay=-5:7[logoed]"}, {}, kAny},
        {"logo opacity below 0", [](auto& r) { r.settings.logoEnabled = true; r.settings.logoWidth = 50; r.settings.logoOpacity = -5; },
         {L"colorchannelmixer=aa=0.00"}, {}, kAny},
        {"caption at 90 degrees keeps its centre", [](auto& r) { auto& s = r.settings; s.captionEnabled = true; s.captionAngle = 90; s.captionX = 140; s.captionY = 90; },
         {L"[0:v][1:v]overlay=250:-20[texted]"}, {}, kAny},
        {"caption at 45 degrees rounds halves away from zero", [](auto& r) { auto& s = r.settings; s.captionEnabled = true; s.captionAngle = 45; s.captionX = 140; s.captionY = 90; },
         {L"[0:v][1:v]overlay=156:-5[texted]"}, {}, kAny},
        {"caption at -180 degrees", [](auto& r) { auto& s = r.settings; s.captionEnabled = true; s.captionAngle = -180; s.captionX = 140; s.captionY = 90; },
         {L"[0:v][1:v]overlay=140:90[texted]"}, {}, kAny},
        {"watermark over the whole frame", [](auto& r) { r.settings.watermarkEnabled = true; },
         {L"|-f|image2|-pattern_type|none|-i|", L"[0:v][1:v]overlay=0:0[wmed];[wmed]scale"}, {L"-loop"}, kAny},
        {"output of 0.05 s or less", [](auto& r) { r.pieces = {{10, 10.03}}; r.settings.blurEnabled = true; },
         {L"|-ss|10.000|-t|0.050|-i|C:\\Video\\clip.mov|-loop|1|-f|image2|-pattern_type|none|-i|"}, {L"-shortest"}, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a copy of the request and its own painter and naming, so recorded sizes
        // and file numbers start afresh.
        FfmpegJobRequest r = request;
        RecordingPainter casePainter;
        r.painter = &casePainter;
        TempOverlayNaming caseNaming = naming;
        r.naming = &caseNaming;
        c.setup(r);
        FfmpegJob job;
        std::wstring error;
        ASSERT_TRUE(BuildFfmpegJob(r, job, error)) << testing::PrintToString(error);
        const std::wstring joined = Join(job.arguments);
        for (const auto& piece : c.present)
            EXPECT_NE(std::wstring::npos, joined.find(piece)) << testing::PrintToString(piece) << " in "
                                                              << testing::PrintToString(joined);
        for (const auto& piece : c.absent)
            EXPECT_EQ(std::wstring::npos, joined.find(piece)) << testing::PrintToString(piece) << " in "
                                                              << testing::PrintToString(joined);
        // In the shortest-output case, 10 to 10.03 still gets -t 0.050 and an expected duration of
        // 0.05.
        if (c.duration != kAny) {
            EXPECT_NEAR(c.duration, job.expectedDuration, 1e-9);
        }
        // Every case reuses the same file names, so its files are removed before the next case.
        DeleteTempFiles(job.tempFiles);
    }
}

// At 30 degrees, 300 cos 30 + 80 sin 30 = 299.8 and 300 sin 30 + 80 cos 30 = 219.3, which the
// painter receives as 300x220. A quarter turn just swaps 300x80.
TEST_F(FfmpegJobTest, OverlaySizesHandedToThePainter) {
    const struct {
        const char* name;
        double angle;
        int logoWidth;
        float naturalW, naturalH;
        int captionW, captionH, logoW, logoH;
    } cases[] = {
        {"upright", 0, 200, 400, 100, 300, 80, 200, 50},
        {"quarter turn", 90, 1, 400, 100, 80, 300, 2, 2},
        {"three quarters back", -270, 3, 0, 0, 80, 300, 3, 3},
        {"half turn", 180, 201, 400, 100, 300, 80, 201, 50},
        {"30 degrees", 30, 100, 100, 300, 300, 220, 100, 300},
    };
    // Logo heights follow the natural shape, so 201 x 100 / 400 = 50.25 gives 50, but never fall
    // below 2, so width 1 gives 2x2. With no natural size the logo comes out square, and the
    // painter gets width 201 as asked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FfmpegJobRequest r = request;
        RecordingPainter casePainter;
        r.painter = &casePainter;
        r.settings.captionEnabled = true;
        r.settings.captionAngle = c.angle;
        r.settings.logoEnabled = true;
        r.settings.logoWidth = c.logoWidth;
        r.settings.logo.naturalWidth = c.naturalW;
        r.settings.logo.naturalHeight = c.naturalH;
        r.settings.watermarkEnabled = true;
        r.settings.cropEnabled = true;
        r.settings.cropWidth = 641;
        r.settings.cropHeight = 361;
        FfmpegJob job;
        std::wstring error;
        ASSERT_TRUE(BuildFfmpegJob(r, job, error));
        EXPECT_EQ(c.captionW, casePainter.captionW);
        EXPECT_EQ(c.captionH, casePainter.captionH);
        EXPECT_EQ(c.logoW, casePainter.logoW);
        EXPECT_EQ(c.logoH, casePainter.logoH);
        // The 641x361 crop is evened to 640x360, the size the watermark is painted at.
        EXPECT_EQ(640, casePainter.watermarkW);
        EXPECT_EQ(360, casePainter.watermarkH);
        DeleteTempFiles(job.tempFiles);
    }
}

// Every failure must give its own message, leave the temp folder empty even when the painter
// already wrote a file, and leave the job as it was.
TEST_F(FfmpegJobTest, FailuresLeaveNoTemporaryFile) {
    const struct Case {
        const char* name;
        std::function<void(FfmpegJobRequest&, RecordingPainter&)> setup;
        const wchar_t* message;
    } cases[] = {
        {"no ffmpeg", [](auto& r, auto&) { r.ffmpegPath.clear(); r.settings.blurEnabled = true; }, L"Не найден ffmpeg."},
        {"no pieces", [](auto& r, auto&) { r.pieces.clear(); }, L"Не осталось ни одного куска ролика."},
        {"mask cannot be saved", [](auto& r, auto&) { r.settings.blurEnabled = true; r.naming->folder += L"missing\\"; },
         L"Не удалось создать маску размытия."},
        {"default painter, caption", [](auto& r, auto&) { r.painter = nullptr; r.settings.blurEnabled = true; r.settings.captionEnabled = true; },
         L"Не удалось отрисовать подпись."},
        {"default painter, watermark", [](auto& r, auto&) { r.painter = nullptr; r.settings.watermarkEnabled = true; },
         L"Не удалось отрисовать водяной знак."},
        {"default painter, logo", [](auto& r, auto&) { r.painter = nullptr; r.settings.logoEnabled = true; },
         L"Не удалось отрисовать логотип."},
        {"caption not saved", [](auto& r, auto& p) { p.captionResult = OverlayPaint::SaveFailed; r.settings.blurEnabled = true; r.settings.captionEnabled = true; },
         L"Не удалось сохранить подпись."},
        {"watermark not drawn after the caption", [](auto& r, auto& p) { p.watermarkResult = OverlayPaint::DrawFailed; r.settings.captionEnabled = true; r.settings.watermarkEnabled = true; },
         L"Не удалось отрисовать водяной знак."},
        {"watermark not saved", [](auto& r, auto& p) { p.watermarkResult = OverlayPaint::SaveFailed; r.settings.watermarkEnabled = true; },
         L"Не удалось сохранить водяной знак."},
        {"logo not drawn after everything", [](auto& r, auto& p) { p.logoResult = OverlayPaint::DrawFailed; auto& s = r.settings; s.blurEnabled = s.captionEnabled = s.watermarkEnabled = s.logoEnabled = true; },
         L"Не удалось отрисовать логотип."},
        {"logo not saved", [](auto& r, auto& p) { p.logoResult = OverlayPaint::SaveFailed; r.settings.logoEnabled = true; },
         L"Не удалось сохранить логотип."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FfmpegJobRequest r = request;
        RecordingPainter casePainter;
        r.painter = &casePainter;
        TempOverlayNaming caseNaming = naming;
        r.naming = &caseNaming;
        // Cases set more than the failing part, for example blur with no ffmpeg. This shows the
        // early checks fail before any overlay is written, and that later failures remove the
        // files already made.
        c.setup(r, casePainter);
        FfmpegJob job;
        // A marker that any write to the job would replace.
        job.arguments = {L"untouched"};
        std::wstring error;
        EXPECT_FALSE(BuildFfmpegJob(r, job, error));
        EXPECT_EQ(c.message, error);
        EXPECT_EQ(0, FilesInFolder());
        EXPECT_EQ(std::vector<std::wstring>{L"untouched"}, job.arguments);
    }
}

TEST_F(FfmpegJobTest, LongGraphGoesThroughAFile) {
    request.pieces.clear();
    // 600 pieces of 0.05 s make a graph too long for the command line. It goes into a script file
    // named like the overlays but ending in .txt, which is listed in tempFiles.
    for (int i = 0; i < 600; ++i) request.pieces.push_back({i * 0.1, i * 0.1 + 0.05});
    request.sourceDuration = 60;
    FfmpegJob job;
    std::wstring error;
    ASSERT_TRUE(BuildFfmpegJob(request, job, error)) << error;
    EXPECT_LT(JoinCommandLine(job.arguments).size(), kMaxCommandLine);
    const std::wstring joined = Join(job.arguments);
    const std::wstring script = folder + L"kp_4242_1000000_1.txt";
    EXPECT_NE(std::wstring::npos, joined.find(L"|-filter_complex_script|" + script + L"|-map|[final]|-map|[joinedaudio]|"));
    EXPECT_EQ(std::wstring::npos, joined.find(L"|-filter_complex|"));
    EXPECT_EQ(std::vector<std::wstring>{script}, job.tempFiles);
    HANDLE file = CreateFileW(script.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    std::string bytes(200000, '\0');
    DWORD read = 0;
    // 200000 bytes is only a read ceiling; the string is cut to what was read.
    ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr);
    CloseHandle(file);
    bytes.resize(read);
    // Trim times have three decimals, so the first piece reads 0.000 to 0.050.
    EXPECT_EQ(0u, bytes.find("[0:v]trim=start=0.000:end=0.050,setpts=PTS-STARTPTS[vseg0];"));
    EXPECT_NE(std::string::npos, bytes.find("concat=n=600:v=1:a=0[joined]"));
    // The graph must end with the final scale, with nothing after it.
    EXPECT_EQ(bytes.size() - std::strlen("[joined]scale=trunc(iw/2)*2:trunc(ih/2)*2[final]"),
              bytes.find("[joined]scale=trunc(iw/2)*2:trunc(ih/2)*2[final]"));

    // A graph that fits stays on the command line.
    request.pieces.resize(100);
    // The same job object is built again, and the shorter graph returns to -filter_complex.
    ASSERT_TRUE(BuildFfmpegJob(request, job, error));
    EXPECT_NE(std::wstring::npos, Join(job.arguments).find(L"|-filter_complex|[0:v]trim"));
}

TEST(ExportFinish, PartialFileIsPutInPlaceOnlyOnSuccess) {
    // .mp4 in any case is replaced by .partial.mp4; any other extension is kept and .partial.mp4
    // is added.
    EXPECT_EQ(L"C:\\V\\a_edit.partial.mp4", PartialOutputPath(L"C:\\V\\a_edit.mp4"));
    EXPECT_EQ(L"C:\\V\\a.partial.mp4", PartialOutputPath(L"C:\\V\\a.MP4"));
    EXPECT_EQ(L"C:\\V\\a.mov.partial.mp4", PartialOutputPath(L"C:\\V\\a.mov"));

    auto write = [](const std::wstring& path, const char* text) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, text, DWORD(strlen(text)), &written, nullptr);
        CloseHandle(file);
    };
    auto read = [](const std::wstring& path) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return std::string("<none>");
        char buffer[64] = {};
        DWORD got = 0;
        ReadFile(file, buffer, 63, &got, nullptr);
        CloseHandle(file);
        return std::string(buffer, got);
    };
    const struct {
        DWORD exitCode;
        bool existingOutput;
        bool result;
        const char* outputAfter;
    } cases[] = {{0, false, true, "new"}, {0, true, true, "new"}, {1, true, false, "old"}, {1, false, false, "<none>"},
                 {0xC000013A, true, false, "old"}};
    // Only exit code 0 moves the partial file over the output, replacing an older one. Any other
    // code, 0xC000013A included, leaves the output as it was. In every case the partial file is
    // gone afterwards.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.exitCode << " " << c.existingOutput);
        TempFolder folder;
        FfmpegJob job;
        job.outputPath = folder / L"out.mp4";
        job.partialPath = PartialOutputPath(job.outputPath);
        write(job.partialPath, "new");
        if (c.existingOutput) write(job.outputPath, "old");
        EXPECT_EQ(c.result, FinishExport(job, c.exitCode));
        EXPECT_EQ(c.outputAfter, read(job.outputPath));
        EXPECT_EQ("<none>", read(job.partialPath));
    }
}

}  // namespace
