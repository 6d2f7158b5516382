// The source reader's part of the preview: copying decoded RGB32 buffers (real Media Foundation
// buffers, top-down and bottom-up, two-dimensional and plain) into frames, and the preview clips
// where the runtime decodes them.
#include "video-editor/preview/mf_reader.h"

#include <gtest/gtest.h>
#include <mfapi.h>
#include <windows.h>
#include <wrl/client.h>

#include <cstring>

#include "tests/support/test_paths.h"

using Microsoft::WRL::ComPtr;

namespace {

// Each test runs between MFStartup and MFShutdown on a COM-initialised thread; SetUp keeps both
// HRESULTs so TearDown undoes only the calls that succeeded.
class MfReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The COM result is not asserted; any success code, S_FALSE included, is balanced by
        // CoUninitialize in TearDown.
        com_ = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        mf_ = MFStartup(MF_VERSION, MFSTARTUP_LITE);
        // A failed MFStartup is fatal in SetUp, so gtest does not run the test body, and TearDown
        // then skips MFShutdown.
        ASSERT_TRUE(SUCCEEDED(mf_));
    }
    void TearDown() override {
        if (SUCCEEDED(mf_)) MFShutdown();
        if (SUCCEEDED(com_)) CoUninitialize();
    }
    // Both start as E_FAIL so TearDown does nothing for a call SetUp never reached.
    HRESULT com_ = E_FAIL, mf_ = E_FAIL;
};

// The stored pixel of picture row y, column x: B, G and R tell where it is, alpha is left 0.
void Pattern(BYTE* p, int x, int y) {
    // Each channel encodes a coordinate, so a misplaced pixel shows: for x = 2, y = 3 the bytes
    // are B 11, G 23, R 0x80. The BYTE cast wraps values past 255.
    p[0] = BYTE(x * 5 + 1);
    p[1] = BYTE(y * 7 + 2);
    p[2] = 0x80;
    // The copy must turn this 0 into 255, which the test checks.
    p[3] = 0;
}

enum class Kind { TwoDTopDown, TwoDBottomUp, Plain };

struct Case {
    const char* name;
    Kind kind;
    int width, height;        // the buffer's picture
    int plainStride;          // plain buffers: bytes a row (rows padded beyond width * 4)
    int plainRows;            // plain buffers: rows stored (fewer than height: a short buffer)
    Rgb32Layout layout;
    bool ok;
};

// Every picture pixel gets Pattern for its own row and column, so the copied frame can be checked
// against Pattern by position whatever the memory order. It returns nullptr when the buffer cannot
// be made or locked.
ComPtr<IMFMediaBuffer> MakeBuffer(const Case& c) {
    ComPtr<IMFMediaBuffer> buffer;
    if (c.kind != Kind::Plain) {
        // The last argument asks for a bottom-up buffer, whose Lock2D pitch is negative.
        if (FAILED(MFCreate2DMediaBuffer(c.width, c.height, 22 /* D3DFMT_X8R8G8B8 */, c.kind == Kind::TwoDBottomUp,
                                         &buffer)))
            return nullptr;
        ComPtr<IMF2DBuffer> twoD;
        buffer.As(&twoD);
        BYTE* scan0 = nullptr;
        LONG pitch = 0;
        // scan0 is the top picture row and pitch may be negative, so scan0 + y * pitch reaches
        // picture row y in either layout; the 64-bit product keeps the offset signed and wide.
        if (!twoD || FAILED(twoD->Lock2D(&scan0, &pitch))) return nullptr;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) Pattern(scan0 + int64_t(y) * pitch + x * 4, x, y);
        twoD->Unlock2D();
        return buffer;
    }
    const DWORD length = DWORD(c.plainStride * c.plainRows);
    if (FAILED(MFCreateMemoryBuffer(length, &buffer))) return nullptr;
    BYTE* data = nullptr;
    buffer->Lock(&data, nullptr, nullptr);
    // Row padding and any rows the loop does not write get a fixed value instead of whatever the
    // allocation held.
    std::memset(data, 0xEE, length);
    // A negative default stride marks a bottom-up plain buffer: picture row y is stored at row
    // plainRows - 1 - y, so with 6 rows, picture row 0 is the last stored row.
    const bool bottomUp = c.layout.defaultStride < 0;
    for (int y = 0; y < std::min(c.height, c.plainRows); ++y) {
        const int stored = bottomUp ? c.plainRows - 1 - y : y;
        // Only pixels that fit in a stride are written: a 16-byte stride takes 4 of the 8 columns.
        for (int x = 0; x < std::min(c.width, c.plainStride / 4); ++x)
            Pattern(data + int64_t(stored) * c.plainStride + x * 4, x, y);
    }
    buffer->Unlock();
    // The current length is set so the whole written length counts as valid data for the reader.
    buffer->SetCurrentLength(length);
    return buffer;
}

// Arguments follow Rgb32Layout's member order: frame size, visible size, visible offset, then the
// default stride in bytes, negative for bottom-up.
Rgb32Layout L(int fw, int fh, int vw, int vh, int ox, int oy, int32_t stride) {
    return Rgb32Layout{fw, fh, vw, vh, ox, oy, stride};
}

TEST_F(MfReaderTest, CopiesDecodedBuffersIntoTopDownFrames) {
    // ok is what CopyRgb32Buffer must return. In "plain padded rows", the type says 32, but the
    // 288-byte buffer holds 6 rows of 48 and the copy must still succeed. "plain short buffer"
    // holds 4 rows of 32 where 6 are needed. "2D with an aperture" keeps 5x3 pixels from (2, 1).
    const Case cases[] = {
        {"2D top-down", Kind::TwoDTopDown, 8, 6, 0, 0, L(8, 6, 8, 6, 0, 0, 32), true},
        {"2D bottom-up (negative pitch)", Kind::TwoDBottomUp, 8, 6, 0, 0, L(8, 6, 8, 6, 0, 0, -32), true},
        {"2D with an aperture", Kind::TwoDBottomUp, 8, 6, 0, 0, L(8, 6, 5, 3, 2, 1, -32), true},
        {"2D smaller than the type says", Kind::TwoDTopDown, 8, 6, 0, 0, L(8, 12, 8, 12, 0, 0, 32), false},
        {"2D far narrower than the type says", Kind::TwoDBottomUp, 8, 6, 0, 0, L(200, 6, 200, 6, 0, 0, -800), false},
        {"plain top-down", Kind::Plain, 8, 6, 32, 6, L(8, 6, 8, 6, 0, 0, 32), true},
        {"plain bottom-up", Kind::Plain, 8, 6, 32, 6, L(8, 6, 8, 6, 0, 0, -32), true},
        {"plain padded rows, stride from the length", Kind::Plain, 8, 6, 48, 6, L(8, 6, 8, 6, 0, 0, 32), true},
        {"plain with an aperture", Kind::Plain, 8, 6, 32, 6, L(8, 6, 6, 4, 1, 2, 32), true},
        {"plain short buffer", Kind::Plain, 8, 6, 32, 4, L(8, 6, 8, 6, 0, 0, 32), false},
        {"plain without a stride", Kind::Plain, 8, 6, 32, 5, L(8, 6, 8, 6, 0, 0, 0), false},
        {"plain stride below the width", Kind::Plain, 8, 6, 16, 5, L(8, 6, 8, 6, 0, 0, 16), false},
        {"no visible area", Kind::TwoDTopDown, 8, 6, 0, 0, L(8, 6, 0, 0, 0, 0, 32), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IMFMediaBuffer> buffer = MakeBuffer(c);
        ASSERT_TRUE(buffer);
        VideoFrame frame;
        ASSERT_EQ(CopyRgb32Buffer(buffer.Get(), c.layout, frame), c.ok);
        // A refused buffer leaves no frame contents to check.
        if (!c.ok) continue;
        ASSERT_EQ(frame.width, c.layout.visibleWidth);
        ASSERT_EQ(frame.height, c.layout.visibleHeight);
        ASSERT_EQ(frame.pixels.size(), size_t(frame.width) * frame.height * 4);
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                BYTE want[4];
                // Frame pixel (x, y) is picture pixel (x + offsetX, y + offsetY), and the frame is
                // top-down whatever the buffer's order.
                Pattern(want, x + c.layout.offsetX, y + c.layout.offsetY);
                const BYTE* got = frame.pixels.data() + (size_t(y) * frame.width + x) * 4;
                ASSERT_EQ(got[0], want[0]) << x << "," << y;
                ASSERT_EQ(got[1], want[1]) << x << "," << y;
                ASSERT_EQ(got[2], want[2]) << x << "," << y;
                ASSERT_EQ(got[3], 255) << x << "," << y;
            }
        }
    }
}

// Where the runtime's source reader decodes the clip to RGB32, the frame is the clip's picture.
TEST_F(MfReaderTest, ReadsClipsTheRuntimeDecodes) {
    VideoInfo info;
    MfReader reader;
    // The test is skipped, not failed, when the runtime cannot open the fixture with RGB32 output.
    if (!reader.Open(FixturePath(L"kp-halves.mp4"), info))
        GTEST_SKIP() << "the runtime's source reader gives no RGB32 output for H.264 (the preview uses ffmpeg)";
    EXPECT_EQ(info.width, 96);
    EXPECT_EQ(info.height, 64);
    EXPECT_NEAR(info.duration, 3, 0.1);
    VideoFrame frame;
    ASSERT_TRUE(reader.ReadFrame(1.5, frame));
    ASSERT_EQ(frame.width, 96);
    // Byte offset of row 5, column 10 in a top-down frame 96 pixels wide; the next sample takes
    // row 40, column 80.
    const BYTE* top = frame.pixels.data() + (5 * 96 + 10) * 4;
    const BYTE* right = frame.pixels.data() + (40 * 96 + 80) * 4;
    // Channels are B, G, R in that order, as in the first test: a strong blue sample above and a
    // green-over-red sample on the right.
    EXPECT_GT(top[0], 200);
    EXPECT_GT(right[1], 150);
    EXPECT_LT(right[2], 80);
}

}  // namespace
