// Animated GIF decoding: the pure compositing helpers, and whole files decoded through WIC and
// compared pixel by pixel with ImageMagick's coalesced frames of the same files.
#include "common/com_init.h"
#include "common/gif_animation.h"

#include <windows.h>
#include <psapi.h>
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string Ascii(std::wstring_view text) {
    std::string out;
    for (wchar_t ch : text) out += ch < 128 ? static_cast<char>(ch) : '?';
    return out;
}

// ---------------------------------------------------------------------------------------------
// Pure helpers

TEST(GifDelay, HundredthsBecomeMillisecondsWithFastFramesSlowed) {
    struct Case {
        uint32_t hundredths;
        uint32_t ms;
    };
    const Case cases[] = {
        {0, 100}, {1, 100}, {2, 20}, {7, 70}, {10, 100}, {65535, 655350}, {0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) EXPECT_EQ(Gif::FrameDelayMs(c.hundredths), c.ms) << c.hundredths;
}

TEST(GifComposite, BlendsPremultipliedPixelsPerByte) {
    struct Case {
        uint32_t canvas;
        uint32_t source;
        uint32_t expected;
        const char* what;
    };
    const Case cases[] = {
        {0xFF112233, 0x00000000, 0xFF112233, "alpha 0 keeps the canvas"},
        {0xFF112233, 0x00FFFFFF, 0xFF112233, "alpha 0 keeps the canvas whatever the colour bytes"},
        {0xFF112233, 0xFF0000FF, 0xFF0000FF, "alpha 255 replaces"},
        {0x00000000, 0xFF445566, 0xFF445566, "alpha 255 over transparent"},
        // 255 * 127 / 255 = 127; A: 127 + 128 = 255; G: 0 + 128.
        {0xFFFF0000, 0x80008000, 0xFF7F8000, "half alpha over opaque red"},
        {0x00000000, 0x40102030, 0x40102030, "partial alpha over transparent adds the source"},
        // 128 * 254 / 255 = 127 (integer division) + 1.
        {0x80808080, 0x01010101, 0x80808080, "small alpha"},
        // 200 * 155 / 255 = 121.57, truncated to 121: colours 121 + 50, alpha 121 + 100.
        {0xC8C8C8C8, 0x64323232, 0xDDABABAB, "integer division truncates"},
        {0xFFFFFFFF, 0xC8C8C8C8, 0xFFFFFFFF, "sums above 255 saturate"},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> canvas{c.canvas};
        const std::vector<uint32_t> frame{c.source};
        Gif::CompositeFrame(canvas, 1, 1, frame, 1, 1, 0, 0);
        EXPECT_EQ(canvas[0], c.expected) << c.what;
    }
}

// Canvases and frames drawn as text: '.' is transparent, a letter an opaque pixel of that value.
std::vector<uint32_t> FromText(const std::string& text) {
    std::vector<uint32_t> pixels;
    for (char ch : text) {
        if (ch == '|') continue;
        pixels.push_back(ch == '.' ? 0u : 0xFF000000u | static_cast<unsigned char>(ch));
    }
    return pixels;
}

std::string ToText(const std::vector<uint32_t>& pixels, uint32_t width) {
    std::string text;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (i > 0 && i % width == 0) text += '|';
        text += pixels[i] == 0 ? '.' : static_cast<char>(pixels[i] & 0xFF);
    }
    return text;
}

TEST(GifComposite, ClipsFramesOnEverySide) {
    struct Case {
        int64_t left;
        int64_t top;
        const char* expected;  // 4 x 3 canvas after drawing the 3 x 2 frame "abc|def"
    };
    const Case cases[] = {
        {0, 0, "abc.|def.|...."},
        {1, 1, "....|.abc|.def"},
        {2, 2, "....|....|..ab"},         // right and bottom cut
        {-1, -1, "ef..|....|...."},       // left and top cut
        {-2, 1, "....|c...|f..."},
        {4, 0, "....|....|...."},         // just past the right edge
        {0, 3, "....|....|...."},         // just past the bottom edge
        {-3, 0, "....|....|...."},        // just past the left edge
        {65526, 0, "....|....|...."},     // an unsigned GIF offset far to the right
        {INT64_MAX, INT64_MAX, "....|....|...."},
        {INT64_MIN, INT64_MIN, "....|....|...."},
    };
    const std::vector<uint32_t> frame = FromText("abc|def");
    for (const Case& c : cases) {
        std::vector<uint32_t> canvas(12, 0u);
        Gif::CompositeFrame(canvas, 4, 3, frame, 3, 2, c.left, c.top);
        EXPECT_EQ(ToText(canvas, 4), c.expected) << c.left << "," << c.top;
    }
}

TEST(GifComposite, TransparentFramePixelsLetTheCanvasShow) {
    std::vector<uint32_t> canvas = FromText("wxyz|wxyz");
    Gif::CompositeFrame(canvas, 4, 2, FromText("a.|.b"), 2, 2, 1, 0);
    EXPECT_EQ(ToText(canvas, 4), "wayz|wxbz");
}

TEST(GifComposite, SpansSmallerThanTheirSizesAreLeftAlone) {
    std::vector<uint32_t> canvas = FromText("wxyz");
    Gif::CompositeFrame(canvas, 4, 2, FromText("ab"), 2, 1, 0, 0);  // canvas claims 8 pixels
    EXPECT_EQ(ToText(canvas, 4), "wxyz");
    Gif::CompositeFrame(canvas, 4, 1, FromText("ab"), 2, 2, 0, 0);  // frame claims 4 pixels
    EXPECT_EQ(ToText(canvas, 4), "wxyz");
    Gif::ClearRect(canvas, 4, 2, 0, 0, 4, 2);
    EXPECT_EQ(ToText(canvas, 4), "wxyz");
}

TEST(GifClearRect, ClearsTheClippedRectangle) {
    struct Case {
        int64_t left;
        int64_t top;
        uint32_t width;
        uint32_t height;
        const char* expected;
    };
    const Case cases[] = {
        {1, 0, 2, 2, "a..d|e..h|ijkl"},
        {2, 1, 10, 10, "abcd|ef..|ij.."},
        {-1, -1, 2, 2, ".bcd|efgh|ijkl"},
        {0, 0, 4, 3, "....|....|...."},
        {4, 0, 2, 2, "abcd|efgh|ijkl"},
        {65526, 65526, 30, 10, "abcd|efgh|ijkl"},
        {0, 0, 0, 3, "abcd|efgh|ijkl"},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> canvas = FromText("abcd|efgh|ijkl");
        Gif::ClearRect(canvas, 4, 3, c.left, c.top, c.width, c.height);
        EXPECT_EQ(ToText(canvas, 4), c.expected) << c.left << "," << c.top << " " << c.width << "x" << c.height;
    }
}

// ---------------------------------------------------------------------------------------------
// Whole files

class GifDecode : public ::testing::Test {
protected:
    ScopedComInit com_{COINIT_APARTMENTTHREADED};
};

// A frame read back as straight-alpha RGBA bytes, the layout of ImageMagick's raw output.
std::vector<uint8_t> StraightRgba(IWICBitmap* bitmap, uint32_t width, uint32_t height) {
    std::vector<uint8_t> bgra(size_t{width} * height * 4);
    if (FAILED(bitmap->CopyPixels(nullptr, width * 4, static_cast<UINT>(bgra.size()), bgra.data()))) return {};
    std::vector<uint8_t> rgba(bgra.size());
    for (size_t i = 0; i < bgra.size(); i += 4) {
        const unsigned a = bgra[i + 3];
        auto straight = [a](unsigned premultiplied) {
            return static_cast<uint8_t>(a == 0 ? 0 : std::min(255u, (premultiplied * 255 + a / 2) / a));
        };
        rgba[i] = straight(bgra[i + 2]);
        rgba[i + 1] = straight(bgra[i + 1]);
        rgba[i + 2] = straight(bgra[i]);
        rgba[i + 3] = static_cast<uint8_t>(a);
    }
    return rgba;
}

struct Reference {
    uint32_t frames = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // all frames one after another
};

bool LoadReference(const std::wstring& name, Reference& ref) {
    std::ifstream info(std::filesystem::path(FixturePath(name + L".coalesced.txt")));
    if (!(info >> ref.frames >> ref.width >> ref.height)) return false;
    std::ifstream raw(std::filesystem::path(FixturePath(name + L".coalesced.rgba")), std::ios::binary);
    ref.rgba.assign(std::istreambuf_iterator<char>(raw), std::istreambuf_iterator<char>());
    return ref.rgba.size() == size_t{ref.frames} * ref.width * ref.height * 4;
}

// Compares one decoded frame with the reference frame; fully transparent pixels match whatever
// their colour bytes say. Returns an empty text when equal, else the first difference.
std::string CompareFrame(const std::vector<uint8_t>& ours, const Reference& ref, uint32_t frame) {
    const size_t frameBytes = size_t{ref.width} * ref.height * 4;
    if (ours.size() != frameBytes) return "could not read the frame's pixels";
    const uint8_t* theirs = ref.rgba.data() + frame * frameBytes;
    for (size_t i = 0; i < frameBytes; i += 4) {
        const bool bothClear = ours[i + 3] == 0 && theirs[i + 3] == 0;
        if (bothClear || std::equal(ours.begin() + i, ours.begin() + i + 4, theirs + i)) continue;
        std::ostringstream text;
        const size_t pixel = i / 4;
        text << "pixel " << pixel % ref.width << "," << pixel / ref.width << ": ours RGBA " << int(ours[i]) << " "
             << int(ours[i + 1]) << " " << int(ours[i + 2]) << " " << int(ours[i + 3]) << ", reference "
             << int(theirs[i]) << " " << int(theirs[i + 1]) << " " << int(theirs[i + 2]) << " "
             << int(theirs[i + 3]);
        return text.str();
    }
    return {};
}

// Decodes the fixture NAME.gif and checks every frame against NAME's coalesced reference.
void ExpectMatchesReference(const std::wstring& gif, const std::wstring& referenceName, Gif::Animation& anim) {
    Reference ref;
    ASSERT_TRUE(LoadReference(referenceName, ref)) << "reference files of " << Ascii(referenceName);
    ASSERT_TRUE(Gif::DecodeGifAnimation(FixturePath(gif), anim));
    ASSERT_EQ(anim.frames.size(), ref.frames);
    ASSERT_EQ(anim.width, ref.width);
    ASSERT_EQ(anim.height, ref.height);
    for (uint32_t i = 0; i < ref.frames; ++i) {
        IWICBitmap* bitmap = anim.frames[i].bitmap.Get();
        ASSERT_NE(bitmap, nullptr);
        UINT w = 0;
        UINT h = 0;
        ASSERT_HRESULT_SUCCEEDED(bitmap->GetSize(&w, &h));
        EXPECT_EQ(w, ref.width);
        EXPECT_EQ(h, ref.height);
        WICPixelFormatGUID format{};
        ASSERT_HRESULT_SUCCEEDED(bitmap->GetPixelFormat(&format));
        EXPECT_TRUE(format == GUID_WICPixelFormat32bppPBGRA) << "frame " << i;
        EXPECT_EQ(CompareFrame(StraightRgba(bitmap, w, h), ref, i), "") << "frame " << i;
    }
}

// Straight RGBA of one pixel of a decoded frame, packed as 0xRRGGBBAA for readable failures.
uint32_t PixelAt(const Gif::Animation& anim, size_t frame, uint32_t x, uint32_t y) {
    const std::vector<uint8_t> rgba = StraightRgba(anim.frames[frame].bitmap.Get(), anim.width, anim.height);
    const size_t i = (size_t{y} * anim.width + x) * 4;
    return uint32_t{rgba[i]} << 24 | uint32_t{rgba[i + 1]} << 16 | uint32_t{rgba[i + 2]} << 8 | rgba[i + 3];
}

constexpr uint32_t kBlue = 0x0000FFFF;
constexpr uint32_t kLime = 0x00FF00FF;

TEST_F(GifDecode, EveryFixtureMatchesTheCoalescedReference) {
    const wchar_t* names[] = {L"gif-dispose-none", L"gif-dispose-background", L"gif-dispose-previous",
                              L"gif-transparency", L"gif-clipped",           L"gif-delays"};
    for (const wchar_t* name : names) {
        SCOPED_TRACE(Ascii(name));
        Gif::Animation anim;
        ExpectMatchesReference(std::wstring(name) + L".gif", name, anim);
    }
}

TEST_F(GifDecode, SmallCornerFrameWithDisposalNoneKeepsTheRest) {
    Gif::Animation anim;
    ASSERT_TRUE(Gif::DecodeGifAnimation(FixturePath(L"gif-dispose-none.gif"), anim));
    ASSERT_EQ(anim.frames.size(), 3u);
    EXPECT_EQ(PixelAt(anim, 1, 35, 25), kBlue);
    EXPECT_EQ(PixelAt(anim, 1, 0, 0), PixelAt(anim, 0, 0, 0));
    EXPECT_EQ(PixelAt(anim, 1, 29, 29), PixelAt(anim, 0, 29, 29));
    EXPECT_EQ(PixelAt(anim, 2, 35, 25), kBlue);  // still there under disposal None
    EXPECT_EQ(PixelAt(anim, 2, 0, 0), kLime);
}

TEST_F(GifDecode, DisposalBackgroundClearsToTransparent) {
    Gif::Animation anim;
    ASSERT_TRUE(Gif::DecodeGifAnimation(FixturePath(L"gif-dispose-background.gif"), anim));
    ASSERT_EQ(anim.frames.size(), 3u);
    EXPECT_EQ(PixelAt(anim, 0, 0, 0) & 0xFF, 0xFFu);
    EXPECT_EQ(PixelAt(anim, 1, 0, 0) & 0xFF, 0u);  // frame 1 was cleared
    EXPECT_EQ(PixelAt(anim, 1, 5, 5), kBlue);
    EXPECT_EQ(PixelAt(anim, 1, 9, 9) & 0xFF, 0u);  // the hole in frame 2 shows the cleared canvas
    EXPECT_EQ(PixelAt(anim, 2, 5, 5) & 0xFF, 0u);  // frame 2 was cleared too
    EXPECT_EQ(PixelAt(anim, 2, 20, 15), kLime);
}

TEST_F(GifDecode, DisposalPreviousShowsTheFrameThenRestores) {
    Gif::Animation anim;
    ASSERT_TRUE(Gif::DecodeGifAnimation(FixturePath(L"gif-dispose-previous.gif"), anim));
    ASSERT_EQ(anim.frames.size(), 3u);
    EXPECT_EQ(PixelAt(anim, 1, 6, 6), kBlue);
    EXPECT_EQ(PixelAt(anim, 2, 6, 6), PixelAt(anim, 0, 6, 6));
    EXPECT_EQ(PixelAt(anim, 2, 20, 10), kLime);
}

TEST_F(GifDecode, FramesOutsideTheCanvasAreClipped) {
    Gif::Animation anim;
    ASSERT_TRUE(Gif::DecodeGifAnimation(FixturePath(L"gif-clipped.gif"), anim));
    ASSERT_EQ(anim.frames.size(), 3u);
    EXPECT_EQ(PixelAt(anim, 1, 39, 29), kBlue);
    EXPECT_EQ(PixelAt(anim, 1, 35, 25), kBlue);
    EXPECT_EQ(PixelAt(anim, 1, 34, 29), PixelAt(anim, 0, 34, 29));
    // Left 65526 is far right of the canvas, not 10 pixels left of it: nothing is drawn.
    EXPECT_EQ(PixelAt(anim, 2, 0, 0), PixelAt(anim, 0, 0, 0));
    EXPECT_EQ(PixelAt(anim, 2, 19, 9), PixelAt(anim, 0, 19, 9));
}

TEST_F(GifDecode, DelaysFollowTheFastFrameRule) {
    Gif::Animation anim;
    ASSERT_TRUE(Gif::DecodeGifAnimation(FixturePath(L"gif-delays.gif"), anim));
    ASSERT_EQ(anim.frames.size(), 4u);
    EXPECT_EQ(anim.frames[0].delay, 100u);  // 0 hundredths
    EXPECT_EQ(anim.frames[1].delay, 100u);  // 1
    EXPECT_EQ(anim.frames[2].delay, 20u);   // 2
    EXPECT_EQ(anim.frames[3].delay, 70u);   // 7
}

TEST_F(GifDecode, UppercaseExtensionCounts) {
    TempFolder folder;
    ASSERT_TRUE(CopyFixture(L"gif-dispose-none.gif", folder.path(), L"ANIM.GIF"));
    Gif::Animation anim;
    EXPECT_TRUE(Gif::DecodeGifAnimation(folder / L"ANIM.GIF", anim));
    EXPECT_EQ(anim.frames.size(), 3u);
}

TEST_F(GifDecode, RefusedFilesGiveFalseAndAnEmptyAnimation) {
    TempFolder folder;
    ASSERT_TRUE(CopyFixture(L"gif-dispose-none.gif", folder.path(), L"anim.png"));
    ASSERT_TRUE(CopyFixture(L"gif-dispose-none.gif", folder.path(), L"anim.gif.bak"));
    ASSERT_TRUE(CopyFixture(L"text.txt", folder.path(), L"text.gif"));
    struct Case {
        std::wstring path;
        const char* what;
    };
    const Case cases[] = {
        {FixturePath(L"gif-one-frame.gif"), "one frame is a picture, not an animation"},
        {FixturePath(L"gif-wide-canvas.gif"), "canvas 30000 wide"},
        {FixturePath(L"gif-huge-canvas.gif"), "canvas 20000 x 15000: two snapshots exceed the memory cap"},
        {folder / L"anim.png", "a GIF with another extension"},
        {folder / L"anim.gif.bak", "extension after .gif"},
        {folder / L"text.gif", "not a GIF inside"},
        {FixturePath(L"empty.jpg"), "empty file with another extension"},
        {folder / L"missing.gif", "no such file"},
    };
    for (const Case& c : cases) {
        Gif::Animation anim;
        // Frames left over from an earlier decode must be dropped by a failing one.
        ASSERT_TRUE(Gif::DecodeGifAnimation(FixturePath(L"gif-delays.gif"), anim));
        EXPECT_FALSE(Gif::DecodeGifAnimation(c.path, anim)) << c.what;
        EXPECT_TRUE(anim.frames.empty()) << c.what;
        EXPECT_EQ(anim.width, 0u) << c.what;
    }
}

// Everything decoding holds counts against the budget: the canvas and the frame-pixel buffer
// (charged at the canvas size) first, then one snapshot per frame.
TEST_F(GifDecode, MemoryBudgetStopsDecodingEarly) {
    const uint64_t canvasBytes = 40 * 30 * 4;
    const uint64_t working = canvasBytes * 2;
    struct Case {
        uint64_t budget;
        bool result;
        size_t frames;
        Gif::Outcome outcome;
        bool cutShort;  // frames were left out: the animation is not the whole file
    };
    const Case cases[] = {
        {working + canvasBytes * 3, true, 3, Gif::Outcome::Animation, false},
        {working + canvasBytes * 3 - 1, true, 2, Gif::Outcome::Animation, true},  // the third snapshot would pass the cap
        {working + canvasBytes * 2, true, 2, Gif::Outcome::Animation, true},
        {working + canvasBytes * 2 - 1, false, 0, Gif::Outcome::TooLarge, false},
        {canvasBytes * 3, false, 0, Gif::Outcome::TooLarge, false},  // three snapshots, but the canvas comes first
        {0, false, 0, Gif::Outcome::TooLarge, false},
    };
    for (const Case& c : cases) {
        Gif::Animation anim;
        EXPECT_EQ(Gif::DecodeGifAnimation(FixturePath(L"gif-dispose-none.gif"), anim, c.budget), c.result) << c.budget;
        EXPECT_EQ(anim.frames.size(), c.frames) << c.budget;
        EXPECT_EQ(anim.cutShort, c.cutShort) << c.budget;
        Gif::DecodeLimits limits;
        limits.memoryBudget = c.budget;
        Gif::Outcome outcome = Gif::Outcome::Animation;
        Gif::DecodeGifAnimation(FixturePath(L"gif-dispose-none.gif"), anim, limits, &outcome);
        EXPECT_EQ(outcome, c.outcome) << c.budget;
    }
    // The frames kept under a small budget are the same as the first frames of a full decode.
    Reference ref;
    ASSERT_TRUE(LoadReference(L"gif-dispose-none", ref));
    Gif::Animation anim;
    ASSERT_TRUE(Gif::DecodeGifAnimation(FixturePath(L"gif-dispose-none.gif"), anim, working + canvasBytes * 2));
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(CompareFrame(StraightRgba(anim.frames[i].bitmap.Get(), 40, 30), ref, i), "") << "frame " << i;
    }
    // A file that is simply no animation is told apart from one that does not fit.
    Gif::Outcome outcome = Gif::Outcome::Animation;
    EXPECT_FALSE(Gif::DecodeGifAnimation(FixturePath(L"viewer\\red.jpg"), anim, Gif::DecodeLimits{}, &outcome));
    EXPECT_EQ(outcome, Gif::Outcome::NotAnimation);
}

// About 100 bytes that claim an 11585 x 11585 screen with two 1 x 1 frames (the second with
// disposal 3): the canvas, the frame buffer and the saved canvas alone pass the default budget,
// so nothing is decoded, and the process's memory does not grow by the half-gigabyte canvases.
TEST_F(GifDecode, HugeScreenOfATinyFileIsRefusedWithinTheBudget) {
    PROCESS_MEMORY_COUNTERS before{sizeof(before)};
    const bool counters = GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof(before)) != 0;
    for (uint32_t box : {0u, 1280u}) {
        SCOPED_TRACE(box);
        Gif::DecodeLimits limits;
        limits.maxWidth = limits.maxHeight = box;
        Gif::Animation anim;
        Gif::Outcome outcome = Gif::Outcome::Animation;
        EXPECT_FALSE(Gif::DecodeGifAnimation(FixturePath(L"viewer\\huge-screen.gif"), anim, limits, &outcome));
        EXPECT_EQ(outcome, Gif::Outcome::TooLarge);
        EXPECT_TRUE(anim.frames.empty());
    }
    PROCESS_MEMORY_COUNTERS after{sizeof(after)};
    if (counters && GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof(after)) && after.PeakWorkingSetSize) {
        EXPECT_LT(after.PeakWorkingSetSize - before.PeakWorkingSetSize, SIZE_T{256} << 20);
    } else {
        std::printf("peak memory of the process not reported here; only the outcome was checked\n");
    }
}

// A canvas wider than the largest bitmap a display can take: composited at its own size, each
// snapshot scaled into the box, the true size kept for layout.
TEST_F(GifDecode, WideCanvasIsScaledIntoTheBox) {
    Gif::DecodeLimits limits;
    limits.maxWidth = limits.maxHeight = 16384;
    Gif::Animation anim;
    ASSERT_TRUE(Gif::DecodeGifAnimation(FixturePath(L"viewer\\wide-anim.gif"), anim, limits, nullptr));
    ASSERT_EQ(anim.frames.size(), 2u);
    EXPECT_EQ(anim.width, 17000u);
    EXPECT_EQ(anim.height, 24u);
    EXPECT_EQ(anim.frameWidth, 16384u);
    EXPECT_EQ(anim.frameHeight, 23u);  // 24 x 16384 / 17000 = 23.13
    const uint8_t expected[2][3] = {{0, 255, 255}, {255, 0, 255}};
    for (size_t i = 0; i < 2; ++i) {
        UINT w = 0, h = 0;
        ASSERT_TRUE(SUCCEEDED(anim.frames[i].bitmap->GetSize(&w, &h)));
        EXPECT_EQ(w, 16384u);
        EXPECT_EQ(h, 23u);
        const std::vector<uint8_t> rgba = StraightRgba(anim.frames[i].bitmap.Get(), w, h);
        ASSERT_EQ(rgba.size(), size_t{w} * h * 4);
        for (size_t pixel : {size_t{0}, size_t{w} * h / 2, size_t{w} * h - 1}) {
            EXPECT_EQ(rgba[pixel * 4], expected[i][0]) << "frame " << i << " pixel " << pixel;
            EXPECT_EQ(rgba[pixel * 4 + 1], expected[i][1]) << "frame " << i << " pixel " << pixel;
            EXPECT_EQ(rgba[pixel * 4 + 2], expected[i][2]) << "frame " << i << " pixel " << pixel;
            EXPECT_EQ(rgba[pixel * 4 + 3], 255) << "frame " << i << " pixel " << pixel;
        }
    }
    // Without a box the frames keep the canvas size.
    ASSERT_TRUE(Gif::DecodeGifAnimation(FixturePath(L"viewer\\wide-anim.gif"), anim));
    EXPECT_EQ(anim.frameWidth, 17000u);
    EXPECT_EQ(anim.frameHeight, 24u);
}

TEST(GifScale, FrameSizeForTheBox) {
    struct Case {
        uint32_t w, h, boxW, boxH, outW, outH;
    } cases[] = {
        {100, 50, 0, 0, 100, 50},        {100, 50, 200, 200, 100, 50},  {100, 50, 100, 50, 100, 50},
        {17000, 24, 16384, 16384, 16384, 23}, {400, 300, 200, 200, 200, 150}, {20000, 1, 100, 100, 100, 1},
        {3, 3, 2, 1, 1, 1},
    };
    for (const Case& c : cases) {
        uint32_t w = 0, h = 0;
        Gif::FrameSizeFor(c.w, c.h, c.boxW, c.boxH, w, h);
        EXPECT_EQ(w, c.outW) << c.w << "x" << c.h << " into " << c.boxW << "x" << c.boxH;
        EXPECT_EQ(h, c.outH) << c.w << "x" << c.h << " into " << c.boxW << "x" << c.boxH;
    }
}

TEST(GifScale, ScaleDownAveragesWholeBlocks) {
    // 4 x 2 into 2 x 1: each target pixel averages a 2 x 2 block, byte by byte (rounded).
    const std::vector<uint32_t> source = {0xFF000000, 0xFF0000FF, 0x80808080, 0x80808080,
                                          0xFF00FF00, 0xFFFF0000, 0x80808080, 0x00000000};
    std::vector<uint32_t> target(2, 0x12345678);
    Gif::ScaleDown(source, 4, 2, target, 2, 1);
    EXPECT_EQ(target[0], 0xFF404040u);
    EXPECT_EQ(target[1], 0x60606060u);
    // A target larger than the source, or spans shorter than their sizes, are left alone.
    std::vector<uint32_t> untouched(8, 7);
    Gif::ScaleDown(source, 4, 2, untouched, 8, 1);
    Gif::ScaleDown(std::span<const uint32_t>(source.data(), 3), 4, 2, untouched, 2, 1);
    EXPECT_EQ(untouched, std::vector<uint32_t>(8, 7));
}

// Decodes a damaged or odd variant of gif-dispose-none.gif and checks its frames against the
// reference of the intact file.
void ExpectFirstFramesOfDisposeNone(const Gif::Animation& anim, size_t count) {
    Reference ref;
    ASSERT_TRUE(LoadReference(L"gif-dispose-none", ref));
    ASSERT_EQ(anim.width, 40u);
    ASSERT_EQ(anim.height, 30u);
    ASSERT_GE(anim.frames.size(), count);
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(CompareFrame(StraightRgba(anim.frames[i].bitmap.Get(), 40, 30), ref, i), "") << "frame " << i;
    }
}

TEST_F(GifDecode, FileEndingAfterTheSecondFrameIsATwoFrameAnimation) {
    Gif::Animation anim;
    ASSERT_TRUE(Gif::DecodeGifAnimation(FixturePath(L"gif-cut-between-frames.gif"), anim));
    EXPECT_EQ(anim.frames.size(), 2u);
    ExpectFirstFramesOfDisposeNone(anim, 2);
}

TEST_F(GifDecode, FileCutInsideAFrameDoesNoHarm) {
    // The file ends inside frame 3's pixel data. Wine's codec refuses such a file as a whole;
    // a codec that hands over what it could read must give the intact first frames.
    Gif::Animation anim;
    if (Gif::DecodeGifAnimation(FixturePath(L"gif-truncated.gif"), anim)) {
        EXPECT_LE(anim.frames.size(), 3u);
        ExpectFirstFramesOfDisposeNone(anim, 2);
    } else {
        EXPECT_TRUE(anim.frames.empty());
    }
}

TEST_F(GifDecode, EmptyLogicalScreenTakesTheFirstFrameSize) {
    Gif::Animation anim;
    ASSERT_TRUE(Gif::DecodeGifAnimation(FixturePath(L"gif-zero-screen.gif"), anim));
    EXPECT_EQ(anim.frames.size(), 3u);
    ExpectFirstFramesOfDisposeNone(anim, 3);
}

}  // namespace
