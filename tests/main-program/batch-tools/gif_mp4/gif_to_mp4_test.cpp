// The GIF to video export through a recording encoder (what reaches it: size, bitrate, sample
// times, repeats, pixels over white), its refusals and failures (message, no file left behind),
// and the platform's encoder as this machine offers it.
#include "main-program/batch-tools/gif_mp4/gif_to_mp4.h"

#include "common/gif_animation.h"
#include "tests/support/test_paths.h"
#include "tests/support/wic_fixture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace {

// What a recording encoder saw, kept by the test.
struct Recording {
    // Number of times the export called Open on a sink from this recording; the refusal cases
    // expect 0 when the export stops before reaching the encoder, and 1 otherwise.
    int opened = 0;
    std::wstring path;
    // The format handed to the last Open, so a test can read the width, height, fps and bitrate
    // the export chose, for example 4 x 2 at 1,000,000 for the small GIF.
    GifMp4::VideoFormat format;
    // One Write call: a copy of its pixel rows, its time and its duration; at 50 fps each duration
    // is SampleDuration(50) = 200,000 and the times step by that amount.
    struct Sample {
        std::vector<uint8_t> bytes;
        int64_t time = 0, duration = 0;
    };
    std::vector<Sample> samples;
    bool finished = false;
    // Failures to act out.
    std::wstring openError;
    // Zero-based index of the Write call that returns false; the sample count is never negative,
    // so -1 never matches and every write succeeds.
    int failWriteAt = -1;
    // When set, Finish still records that it ran but reports failure.
    bool failFinish = false;
};

// A VideoSink that writes the raw rows to the path it is given and copies every call into a
// Recording owned by the test, which must outlive the sink.
class RecordingSink final : public GifMp4::VideoSink {
public:
    explicit RecordingSink(Recording& r) : r_(r) {}
    // Returns the test's chosen error text; the encoder case shows the export passing that text on
    // unchanged as its own error.
    std::wstring Open(const std::wstring& path, const GifMp4::VideoFormat& format) override {
        ++r_.opened;
        r_.path = path;
        r_.format = format;
        // A real encoder creates its file at once.
        file_ = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        return r_.openError;
    }
    bool Write(std::span<const uint8_t> rows, int64_t time, int64_t duration) override {
        // Checked before recording, so a failure at index n leaves exactly n samples; with
        // failWriteAt 6 and two 100 ms frames (5 samples each), the seventh write, inside the
        // second frame, fails.
        if (static_cast<int>(r_.samples.size()) == r_.failWriteAt) return false;
        r_.samples.push_back({std::vector<uint8_t>(rows.begin(), rows.end()), time, duration});
        DWORD written = 0;
        // Only the raw rows reach the file, so its size is samples times sample bytes, which the
        // first test checks as 7 x 32.
        return WriteFile(file_, rows.data(), static_cast<DWORD>(rows.size()), &written, nullptr) != FALSE;
    }
    // The write-failure case expects this to be called even after a Write returned false.
    bool Finish() override {
        r_.finished = true;
        return !r_.failFinish;
    }
    ~RecordingSink() override {
        if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    }

private:
    Recording& r_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
};

// Each call of the factory makes a fresh sink bound to the same Recording, captured by reference.
VideoSinkFactory Recorder(Recording& r) {
    return [&r] { return std::unique_ptr<GifMp4::VideoSink>(new RecordingSink(r)); };
}

// A GIF89a file: a 4-colour global palette, frames covering the canvas with their delays (in
// hundredths) and an optional transparent index. The picture data is coded with a clear code after
// every two pixels, so every code stays 3 bits wide.
struct GifFrameBytes {
    // One palette index per pixel, row by row, width times height of them.
    std::vector<uint8_t> indices;
    // In hundredths of a second, so the default of 10 is 100 ms.
    uint16_t delay = 10;
    int transparent = -1;
};

// Builds the bytes in file order: the header and screen size, the 12 palette bytes, then for each
// frame a graphic control extension, an image descriptor over the whole canvas and the coded
// picture, and finally the trailer.
std::vector<uint8_t> MakeGif(uint16_t w, uint16_t h, const uint8_t palette[12], const std::vector<GifFrameBytes>& frames) {
    // Signature, little-endian width and height, a packed byte announcing the global table that
    // the next 12 bytes fill, then a background index and aspect ratio of 0.
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8),
                                0xF1, 0, 0};
    out.insert(out.end(), palette, palette + 12);
    for (const GifFrameBytes& f : frames) {
        // Disposal method 1 sits in bits 2 to 4; bit 0 tells the decoder that the transparent
        // index byte is in use.
        const uint8_t flags = uint8_t((1 << 2) | (f.transparent >= 0 ? 1 : 0));
        // Introducer and label, block size 4, the flags, the little-endian delay, the transparent
        // index (0 when unused) and the block terminator.
        out.insert(out.end(), {0x21, 0xF9, 4, flags, uint8_t(f.delay), uint8_t(f.delay >> 8),
                               uint8_t(f.transparent >= 0 ? f.transparent : 0), 0});
        // Image separator, position 0,0, the full canvas size, no local table, then an LZW minimum
        // code size of 2, which makes 4 the clear code and 5 the end code.
        out.insert(out.end(), {0x2C, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0, 2});
        std::vector<uint8_t> data;
        uint32_t acc = 0, bits = 0;
        // Appends each code as 3 bits, least significant first, and moves out whole bytes as soon
        // as 8 bits are gathered.
        auto put = [&](uint32_t code) {
            acc |= code << bits;
            bits += 3;
            while (bits >= 8) {
                data.push_back(uint8_t(acc));
                acc >>= 8;
                bits -= 8;
            }
        };
        put(4);  // clear
        for (size_t i = 0; i < f.indices.size(); ++i) {
            put(f.indices[i]);
            // A clear code goes between pairs but not after the last pixel; 8 pixels give 4
            // clears, 8 pixel codes and the end code, 13 codes of 3 bits, 39 bits in 5 bytes.
            if (i % 2 == 1 && i + 1 < f.indices.size()) put(4);
        }
        put(5);  // end
        if (bits) data.push_back(uint8_t(acc));
        // Data sub-blocks hold at most 255 bytes, each preceded by its length; the 0 pushed after
        // the loop ends the picture.
        for (size_t i = 0; i < data.size(); i += 255) {
            const size_t n = std::min<size_t>(255, data.size() - i);
            out.push_back(uint8_t(n));
            out.insert(out.end(), data.begin() + i, data.begin() + i + n);
        }
        out.push_back(0);
    }
    out.push_back(0x3B);
    return out;
}

bool WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(f, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(f);
    return ok;
}

// Returns an empty vector when the file cannot be opened, so a missing output shows as size 0 and
// never equals a non-empty expectation.
std::vector<uint8_t> ReadBytes(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return bytes;
    LARGE_INTEGER size{};
    GetFileSizeEx(f, &size);
    bytes.resize(size_t(size.QuadPart));
    DWORD read = 0;
    if (!bytes.empty()) ReadFile(f, bytes.data(), DWORD(bytes.size()), &read, nullptr);
    CloseHandle(f);
    return bytes;
}

// palette: 0 red, 1 green, 2 blue, 3 grey (RGB order in the file)
const uint8_t kPalette[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 90, 90, 90};

// One BGRA pixel of a sample as 0xAARRGGBB.
uint32_t PixelAt(const std::vector<uint8_t>& bytes, size_t index) {
    // The index counts pixels, not bytes; bytes B, G, R, A become 0xAARRGGBB, so opaque red reads
    // 0xFFFF0000.
    const uint8_t* p = bytes.data() + index * 4;
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

class GifToMp4 : public WicFixture {
protected:
    // A frame bitmap of straight BGRA pixels (as a decoder may hand over) of w x h.
    ComPtr<IWICBitmap> Bitmap(UINT w, UINT h, const std::vector<uint8_t>& bgra, const GUID& format) {
        ComPtr<IWICBitmap> bitmap;
        // Rows are packed with a stride of w * 4 in the given pixel format, so the same helper
        // builds straight and premultiplied frames.
        EXPECT_TRUE(SUCCEEDED(wic_->CreateBitmapFromMemory(w, h, format, w * 4, UINT(bgra.size()),
                                                           const_cast<BYTE*>(bgra.data()), &bitmap)));
        return bitmap;
    }
    Gif::Animation Plain(UINT w, UINT h, const std::vector<uint32_t>& delays) {
        // Every byte is 0xFF, opaque white, each frame covers the canvas, and the delays are in
        // milliseconds.
        Gif::Animation a;
        a.width = a.frameWidth = w;
        a.height = a.frameHeight = h;
        for (uint32_t d : delays)
            a.frames.push_back({Bitmap(w, h, std::vector<uint8_t>(size_t(w) * h * 4, 0xFF),
                                       GUID_WICPixelFormat32bppPBGRA),
                                d});
        return a;
    }
    TempFolder folder_;
};

TEST_F(GifToMp4, GifFileBecomesSamplesOverWhiteWithRepeats) {
    // 4 x 2: top row red, green, blue, transparent; bottom row red. Then all blue.
    const std::wstring gif = folder_ / L"анимация.gif";
    ASSERT_TRUE(WriteBytes(gif, MakeGif(4, 2, kPalette,
                                        {{{0, 1, 2, 3, 0, 0, 0, 0}, 10, 3},  // 100 ms: 5 samples
                                         {{2, 2, 2, 2, 2, 2, 2, 2}, 3, -1}})));  // 30 ms: 2 samples
    Gif::Animation animation;
    ASSERT_TRUE(Gif::DecodeGifAnimation(gif, animation));
    ASSERT_EQ(animation.frames.size(), 2u);

    Recording rec;
    const std::wstring mp4 = folder_ / L"анимация.mp4";
    // At 50 fps, 100 ms gives 5 samples and 30 ms rounds 1.5 up to 2: 7 samples of 20 ms, 0.14 s.
    // A 4 x 2 canvas is already even, and its bitrate is raised to the 1,000,000 floor.
    const Mp4ExportResult result = ExportGifToMp4(animation, gif, mp4, 50, Recorder(rec));
    ASSERT_TRUE(result.ok) << std::string(result.error.begin(), result.error.end());
    EXPECT_EQ(result.framesWritten, 7u);
    EXPECT_DOUBLE_EQ(result.seconds, 0.14);
    EXPECT_EQ(rec.format.width, 4u);
    EXPECT_EQ(rec.format.height, 2u);
    EXPECT_EQ(rec.format.fps, 50u);
    EXPECT_EQ(rec.format.bitrate, 1'000'000u);
    ASSERT_EQ(rec.samples.size(), 7u);
    for (size_t i = 0; i < rec.samples.size(); ++i) {
        // Times continue across the frame boundary without a gap: sample i starts at i times
        // 200,000.
        EXPECT_EQ(rec.samples[i].time, int64_t(i) * 200'000) << i;
        EXPECT_EQ(rec.samples[i].duration, 200'000) << i;
        ASSERT_EQ(rec.samples[i].bytes.size(), 32u);
    }
    // Bottom row first: red x 4, then the top row with the transparent pixel turned white.
    const std::vector<uint32_t> first = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000,
                                         0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    for (size_t s = 0; s < 5; ++s)
        for (size_t p = 0; p < 8; ++p) EXPECT_EQ(PixelAt(rec.samples[s].bytes, p), first[p]) << s << "/" << p;
    // Sample 5 is the first of the all-blue second frame.
    for (size_t p = 0; p < 8; ++p) EXPECT_EQ(PixelAt(rec.samples[5].bytes, p), 0xFF0000FFu) << p;
    // The video took the output's place; nothing else is left in the folder.
    EXPECT_NE(rec.path, mp4);
    EXPECT_EQ(ReadBytes(mp4).size(), 7u * 32);
    EXPECT_EQ(NamesIn(folder_.path()).size(), 2u);
}

TEST_F(GifToMp4, OddCanvasGivesEvenVideoAndStraightAlphaIsPremultipliedFirst) {
    // 5 x 3 straight-alpha frame: every pixel red 200 at alpha 128. Premultiplied that is 100,
    // over white 100 + 127 = 227; blue and green 0 + 127.
    Gif::Animation a;
    a.width = a.frameWidth = 5;
    a.height = a.frameHeight = 3;
    std::vector<uint8_t> px;
    for (int i = 0; i < 15; ++i) px.insert(px.end(), {0, 0, 200, 128});
    // A 20 ms delay is one sample per frame at 50 fps.
    a.frames.push_back({Bitmap(5, 3, px, GUID_WICPixelFormat32bppBGRA), 20});
    a.frames.push_back({Bitmap(5, 3, px, GUID_WICPixelFormat32bppBGRA), 20});
    Recording rec;
    // An empty source path leaves nothing to compare the output with.
    const Mp4ExportResult result = ExportGifToMp4(a, L"", folder_ / L"v.mp4", 50, Recorder(rec));
    ASSERT_TRUE(result.ok);
    // 5 x 3 becomes 4 x 2; every pixel is the same, so the expected colour does not depend on
    // which row and column are dropped.
    EXPECT_EQ(rec.format.width, 4u);
    EXPECT_EQ(rec.format.height, 2u);
    ASSERT_EQ(rec.samples.size(), 2u);
    ASSERT_EQ(rec.samples[0].bytes.size(), 4u * 2 * 4);
    // 227 red as 0xE3, 127 green and blue as 0x7F, alpha made opaque.
    for (size_t p = 0; p < 8; ++p) EXPECT_EQ(PixelAt(rec.samples[0].bytes, p), 0xFFE37F7Fu) << p;
}

TEST_F(GifToMp4, ThousandFramesGifIsWrittenOneFrameAtATime) {
    std::vector<GifFrameBytes> frames;
    // Pixels 0 and 3 cycle red, green, blue with i and the other two stay grey; a delay of 2 is 20
    // ms, one sample per frame, 1000 samples in 20 s.
    for (int i = 0; i < 1000; ++i) frames.push_back({{uint8_t(i % 3), 3, 3, uint8_t(i % 3)}, 2, -1});  // 20 ms
    const std::wstring gif = folder_ / L"long.gif";
    ASSERT_TRUE(WriteBytes(gif, MakeGif(2, 2, kPalette, frames)));
    Gif::Animation animation;
    ASSERT_TRUE(Gif::DecodeGifAnimation(gif, animation));
    ASSERT_EQ(animation.frames.size(), 1000u);
    Recording rec;
    const Mp4ExportResult result = ExportGifToMp4(animation, gif, folder_ / L"long.mp4", 50, Recorder(rec));
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.framesWritten, 1000u);
    EXPECT_DOUBLE_EQ(result.seconds, 20.0);
    ASSERT_EQ(rec.samples.size(), 1000u);
    EXPECT_EQ(rec.samples[999].time, 999 * 200'000);
    const uint32_t colours[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    for (size_t i : {size_t{0}, size_t{1}, size_t{2}, size_t{500}, size_t{999}}) {
        // Bottom-up: the source's pixel 3 is the sample's pixel 1.
        EXPECT_EQ(PixelAt(rec.samples[i].bytes, 1), colours[i % 3]) << i;
    }
}

// Each case gives the expected message and whether the export got as far as opening the sink;
// every case must leave the folder empty.
TEST_F(GifToMp4, RefusalsAndFailuresLeaveNoFile) {
    const std::wstring out = folder_ / L"out.mp4";
    struct Case {
        const char* name;
        Gif::Animation animation;
        std::wstring output;
        std::wstring openError;
        int failWriteAt;
        bool failFinish;
        std::wstring message;
        bool opens;
    };
    // Frames exist but none has a bitmap, so the export passes the frame check, opens the sink and
    // only then finds nothing it can prepare.
    Gif::Animation nullFrames = Plain(4, 4, {100, 100});
    for (auto& f : nullFrames.frames) f.bitmap.Reset();
    const Case cases[] = {
        {"no frames", Gif::Animation{}, out, L"", -1, false, L"Нечего сохранять: в файле нет кадров.", false},
        {"no path", Plain(4, 4, {100}), L"", L"", -1, false, L"Нечего сохранять: в файле нет кадров.", false},
        {"1 wide", Plain(1, 8, {100}), out, L"", -1, false, L"Слишком маленький кадр для видео.", false},
        {"encoder", Plain(4, 4, {100}), out, L"Windows не предоставила кодировщик H.264.", -1, false,
         L"Windows не предоставила кодировщик H.264.", true},
        {"write", Plain(4, 4, {100, 100}), out, L"", 6, false, L"Ошибка при записи кадра.", true},
        {"finish", Plain(4, 4, {100}), out, L"", -1, true, L"Не удалось закрыть файл видео.", true},
        {"unprepared", nullFrames, out, L"", -1, false, L"Ни один кадр не удалось подготовить.", true},
    };
    for (const Case& c : cases) {
        Recording rec;
        rec.openError = c.openError;
        rec.failWriteAt = c.failWriteAt;
        rec.failFinish = c.failFinish;
        // No source path, so the comparison with the source GIF plays no part here.
        const Mp4ExportResult r = ExportGifToMp4(c.animation, L"", c.output, 50, Recorder(rec));
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.error, c.message) << c.name;
        EXPECT_EQ(rec.opened, c.opens ? 1 : 0) << c.name;
        if (c.failWriteAt >= 0) {
            EXPECT_TRUE(rec.finished) << c.name;
        }
        EXPECT_TRUE(NamesIn(folder_.path()).empty()) << c.name;
    }
    // An existing output stays as it was when the export fails.
    ASSERT_TRUE(WriteBytes(out, {1, 2, 3}));
    Recording rec;
    rec.failWriteAt = 0;
    EXPECT_FALSE(ExportGifToMp4(Plain(4, 4, {100}), L"", out, 50, Recorder(rec)).ok);
    EXPECT_EQ(ReadBytes(out), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(NamesIn(folder_.path()).size(), 1u);
}

TEST_F(GifToMp4, ExistingOutputIsReplacedOnlyOnSuccessAndNeverWhenReadOnly) {
    const std::wstring out = folder_ / L"out.mp4";
    ASSERT_TRUE(WriteBytes(out, {1, 2, 3}));
    Recording rec;
    // Two 20 ms frames of 2 x 2 give 2 samples of 16 bytes, so the 3-byte file becomes 32 bytes.
    ASSERT_TRUE(ExportGifToMp4(Plain(2, 2, {20, 20}), L"", out, 50, Recorder(rec)).ok);
    EXPECT_EQ(ReadBytes(out).size(), 2u * 16);
    EXPECT_EQ(NamesIn(folder_.path()).size(), 1u);

    ASSERT_TRUE(WriteBytes(out, {1, 2, 3}));
    // With the output read-only the export must fail with the file-creation message and keep the
    // old bytes; the attribute is cleared afterwards so the folder can be removed.
    ASSERT_TRUE(SetFileAttributesW(out.c_str(), FILE_ATTRIBUTE_READONLY));
    Recording readOnly;
    const Mp4ExportResult r = ExportGifToMp4(Plain(2, 2, {20, 20}), L"", out, 50, Recorder(readOnly));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, L"Не удалось создать файл MP4.");
    EXPECT_EQ(ReadBytes(out), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(NamesIn(folder_.path()).size(), 1u);
    SetFileAttributesW(out.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(GifToMp4, OutputMayNotBeTheSourceGif) {
    const std::wstring gif = folder_ / L"Source.gif";
    const std::vector<uint8_t> bytes = MakeGif(4, 2, kPalette, {{{0, 0, 0, 0, 1, 1, 1, 1}, 10, -1},
                                                                {{1, 1, 1, 1, 0, 0, 0, 0}, 10, -1}});
    ASSERT_TRUE(WriteBytes(gif, bytes));
    Gif::Animation animation;
    ASSERT_TRUE(Gif::DecodeGifAnimation(gif, animation));
    // The same file under another spelling: other letter case, a "." step.
    for (const std::wstring& output : {gif, folder_ / L"SOURCE.GIF", folder_.path() + L"\\.\\source.gif"}) {
        Recording rec;
        const Mp4ExportResult r = ExportGifToMp4(animation, gif, output, 50, Recorder(rec));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, L"Видео нельзя записать поверх исходного GIF: выберите другое имя файла.");
        EXPECT_EQ(rec.opened, 0);
        EXPECT_EQ(ReadBytes(gif), bytes);
    }
    EXPECT_EQ(NamesIn(folder_.path()).size(), 1u);
}

TEST_F(GifToMp4, PlatformEncoderWritesTheVideoOrSaysWhyAndLeavesNothing) {
    const std::wstring out = folder_ / L"real.mp4";
    // No factory is given, so the platform encoder is used; 64 x 48 with two 100 ms frames gives
    // 10 samples when it works.
    const Mp4ExportResult r = ExportGifToMp4(Plain(64, 48, {100, 100}), L"", out, 50);
    if (r.ok) {
        // A system with an MP4 encoder.
        EXPECT_EQ(r.framesWritten, 10u);
        EXPECT_GT(ReadBytes(out).size(), 0u);
        EXPECT_EQ(NamesIn(folder_.path()).size(), 1u);
        return;
    }
    printf("This system offers no MP4 encoder; checking the failure instead.\n");
    const std::wstring messages[] = {L"Не удалось запустить подсистему Media Foundation.", L"Не удалось создать файл MP4.",
                                     L"Windows не предоставила кодировщик H.264.", L"Кодировщик не принял формат кадра.",
                                     L"Не удалось начать запись видео."};
    EXPECT_NE(std::find(std::begin(messages), std::end(messages), r.error), std::end(messages));
    EXPECT_EQ(r.error, L"Не удалось создать файл MP4.");  // the runtime here has no MP4 sink writer
    EXPECT_TRUE(NamesIn(folder_.path()).empty());
}

}  // namespace

TEST(GifToMp4Texts, SuggestedNameAndReport) {
    struct NameCase {
        const wchar_t* gif;
        const wchar_t* mp4;
    };
    const NameCase names[] = {
        {L"C:\\Фото\\кот.gif", L"C:\\Фото\\кот.mp4"},
        {L"C:\\a.b\\anim.GIF", L"C:\\a.b\\anim.mp4"},
        {L"C:\\a.b\\anim.old.gif", L"C:\\a.b\\anim.old.mp4"},
        {L"C:\\a.b\\anim", L"C:\\a.b\\anim.mp4"},  // the folder's dot is not the name's
    };
    // The extension of the last path component is replaced whatever its case; a dot in a folder
    // name is left alone, and a name without an extension gets .mp4 appended.
    for (const NameCase& c : names) EXPECT_EQ(SuggestedMp4Path(c.gif), c.mp4) << c.gif;

    Mp4ExportResult done;
    done.ok = true;
    done.framesWritten = 50;
    done.seconds = 1.0;
    EXPECT_EQ(Mp4DoneText(done, L"кот.mp4"), L"Готово: 50 кадров, 1.0 с.\n\nкот.mp4");
    done.framesWritten = 7;
    done.seconds = 0.14;
    // Seconds are shown with one decimal, so 0.14 prints as 0.1.
    EXPECT_EQ(Mp4DoneText(done, L"a.mp4"), L"Готово: 7 кадров, 0.1 с.\n\na.mp4");
}
