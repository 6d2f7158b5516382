// The plain rules of the replace dialog: its texts, the descriptions of the two sides, the size
// of a preview and the checkerboard under transparent pixels.
#include "main-program/file-operations/replace_dialog.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/text_format.h"

namespace {

// The fields are passed to SystemTimeToFileTime with no time-zone conversion and seconds left at
// zero. The tests only need two ordered times that format differently.
FILETIME Time(int year, int month, int day, int hour, int minute) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    FILETIME ft{};
    SystemTimeToFileTime(&st, &ft);
    return ft;
}

TEST(ReplaceTexts, HeadingAndHintWithTheRemainingCount) {
    // Only the file name is quoted, and "&" is kept as it is.
    EXPECT_EQ(ReplaceHeading(L"D:\\Фото\\лето & море.jpg"), L"В папке уже есть файл «лето & море.jpg»");
    const std::wstring hint = L"Слева — файл, который лежит в папке сейчас, справа — тот, которым его заменят.";
    // Counts 0 and 1 give the hint alone, and the remaining count is appended from 2 on.
    EXPECT_EQ(ReplaceHint(1), hint);
    EXPECT_EQ(ReplaceHint(0), hint);
    EXPECT_EQ(ReplaceHint(2), hint + L" Совпадений осталось: 2.");
    EXPECT_EQ(ReplaceHint(5), hint + L" Совпадений осталось: 5.");
}

TEST(DescribeReplaceSide, MarksTheLargerAndTheNewerAndGivesDimensions) {
    const FILETIME older = Time(2024, 3, 5, 14, 7);
    const FILETIME newer = Time(2025, 1, 2, 9, 30);
    // The fields are size in bytes, last write time, then width and height; zero dimensions mean
    // the item is not a picture.
    const ReplaceSideFacts photo2mb{2 * 1024 * 1024, older, 4000, 3000};
    const ReplaceSideFacts photo3mb{3 * 1024 * 1024, newer, 1920, 1080};
    const ReplaceSideFacts text{1000, newer, 0, 0};
    const std::wstring size2 = FormatSizeKB(2 * 1024 * 1024);
    const std::wstring size3 = FormatSizeKB(3 * 1024 * 1024);
    struct Case {
        const char* name;
        ReplaceSideFacts side;
        ReplaceSideFacts other;
        // A mark is added only when this side is strictly greater than the other, so equal sizes
        // or times give none. No dimensions line is written when width is 0, and then the text
        // ends right after the time.
        std::wstring expected;
    } cases[] = {
        {"smaller and older", photo2mb, photo3mb, size2 + L"\r\n" + FormatFileTime(older) + L"\r\n4000 × 3000"},
        {"larger and newer", photo3mb, photo2mb,
         size3 + L"  · больше\r\n" + FormatFileTime(newer) + L"  · новее\r\n1920 × 1080"},
        {"same size and time: no marks", photo2mb, photo2mb,
         size2 + L"\r\n" + FormatFileTime(older) + L"\r\n4000 × 3000"},
        {"no picture: no dimensions", text, photo2mb, FormatSizeKB(1000) + L"\r\n" + FormatFileTime(newer) + L"  · новее"},
        {"larger only", photo2mb, text, size2 + L"  · больше\r\n" + FormatFileTime(older) + L"\r\n4000 × 3000"},
    };
    for (const Case& c : cases) EXPECT_EQ(DescribeReplaceSide(c.side, c.other), c.expected) << c.name;
    EXPECT_NE(FormatFileTime(older), FormatFileTime(newer));
}

// The box is 324 × 264 and the smaller scale wins. For 680 × 510, 324/680 ≈ 0.476 is below 264/510
// ≈ 0.518, giving 510 × 0.476 ≈ 243. For 100 × 1000 the scale is 0.264, giving 26.4, which rounds
// to 26.
TEST(FitReplacePreview, NeverEnlargesRoundsAndKeepsOnePixel) {
    struct Case {
        uint32_t width, height;
        LONG fitWidth, fitHeight;
    } cases[] = {
        {100, 80, 100, 80},     // fits already
        {324, 264, 324, 264},   // exactly the box
        {680, 510, 324, 243},   // width bound
        {100, 1000, 26, 264},   // height bound
        {2000, 10, 324, 2},     // 1.62 rounds to 2
        {10000, 1, 324, 1},     // never below one pixel
        {1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SIZE fit = FitReplacePreview(c.width, c.height);
        EXPECT_EQ(fit.cx, c.fitWidth) << c.width << "x" << c.height;
        EXPECT_EQ(fit.cy, c.fitHeight) << c.width << "x" << c.height;
    }
}

TEST(CompositeOverCheckerboard, GreySquaresUnderTransparencyOpaquePixelsKept) {
    constexpr int kW = 20, kH = 18;
    // Four bytes per pixel in blue, green, red, alpha order, with the row stride passed in bytes
    // as kW * 4.
    std::vector<uint8_t> pixels(kW * kH * 4, 0);  // fully transparent
    auto at = [&](int x, int y) { return &pixels[(static_cast<size_t>(y) * kW + x) * 4]; };
    uint8_t* opaque = at(3, 3);
    opaque[0] = 10, opaque[1] = 20, opaque[2] = 30, opaque[3] = 255;
    uint8_t* half = at(17, 1);  // red at alpha 128, premultiplied
    half[2] = 128, half[3] = 128;
    CompositeOverCheckerboard(pixels.data(), kW, kH, kW * 4);
    struct Probe {
        int x, y;
        uint8_t grey;
    } probes[] = {{0, 0, 238}, {7, 7, 238}, {8, 0, 204}, {0, 8, 204}, {8, 8, 238}, {15, 9, 238}, {16, 9, 204},
                  {19, 17, 238}};
    for (const Probe& p : probes) {
        const uint8_t* px = at(p.x, p.y);
        EXPECT_EQ(px[0], p.grey) << p.x << "," << p.y;
        EXPECT_EQ(px[1], p.grey) << p.x << "," << p.y;
        EXPECT_EQ(px[2], p.grey) << p.x << "," << p.y;
        EXPECT_EQ(px[3], 255) << p.x << "," << p.y;
    }
    // A fully opaque pixel keeps its colour unchanged.
    EXPECT_EQ(opaque[0], 10);
    EXPECT_EQ(opaque[1], 20);
    EXPECT_EQ(opaque[2], 30);
    // Half red over grey 238 (square column 2, row 0: same parity): 128 + 238 * 127 / 255.
    EXPECT_EQ(half[3], 255);
    // Premultiplied "over" is source + grey × (255 − alpha) / 255, which gives 128 + 30226 / 255 ≈
    // 128 + 118 = 246. The ±1 allows for rounding.
    EXPECT_NEAR(half[2], 128 + 238 * 127 / 255, 1);
    // Blue was 0 in the source, so only the grey share of about 118 remains.
    EXPECT_NEAR(half[0], 238 * 127 / 255, 1);
}

}  // namespace
