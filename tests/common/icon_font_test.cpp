// Icon glyphs drawn from the icon fonts. The test world has no font with the Segoe icon code
// points, so the icon path is tested with ZAV_ICON_FONT naming an ordinary font and a letter.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "common/icon_font.h"

namespace {

constexpr wchar_t kIconChar = 0xE8B7;  // a folder in the Segoe icon fonts; private use elsewhere

class EnvOverride {
public:
    EnvOverride(const wchar_t* name, const wchar_t* value) : name_(name) {
        wchar_t old[256];
        const DWORD n = GetEnvironmentVariableW(name, old, 256);
        if (n > 0 && n < 256) old_ = std::wstring(old, n);
        SetEnvironmentVariableW(name, value);
    }
    ~EnvOverride() { SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    const wchar_t* name_;
    std::optional<std::wstring> old_;
};

struct Font {
    HFONT h;
    explicit Font(HFONT font) : h(font) {}
    ~Font() {
        if (h) DeleteObject(h);
    }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
};

struct Bitmap {
    HBITMAP h;
    explicit Bitmap(HBITMAP bitmap) : h(bitmap) {}
    ~Bitmap() {
        if (h) DeleteObject(h);
    }
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
};

HFONT PlainFont(const wchar_t* face) {
    return CreateFontW(-20, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                       CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, face);
}

bool IconFontInstalled() {
    EnvOverride none(L"ZAV_ICON_FONT", nullptr);
    Font f(FindIconFont(kIconChar, -16));
    return f.h != nullptr;
}

// Every pixel must be premultiplied in the colour: each channel is alpha × channel / 255.
// Returns how many pixels have any coverage; fills the horizontal extent of the glyph.
int CheckPremultiplied(HBITMAP bitmap, int size, COLORREF colour, int& minX, int& maxX) {
    DIBSECTION dib = {};
    EXPECT_EQ(GetObjectW(bitmap, sizeof(dib), &dib), static_cast<int>(sizeof(dib)));
    EXPECT_EQ(dib.dsBm.bmWidth, size);
    EXPECT_EQ(dib.dsBm.bmHeight, size);
    EXPECT_EQ(dib.dsBm.bmBitsPixel, 32);
    if (!dib.dsBm.bmBits) return 0;
    const auto* p = static_cast<const unsigned char*>(dib.dsBm.bmBits);
    int covered = 0;
    minX = size;
    maxX = -1;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x, p += 4) {
            const unsigned a = p[3];
            EXPECT_EQ(p[0], a * GetBValue(colour) / 255) << x << "," << y;
            EXPECT_EQ(p[1], a * GetGValue(colour) / 255) << x << "," << y;
            EXPECT_EQ(p[2], a * GetRValue(colour) / 255) << x << "," << y;
            if (a > 0) {
                ++covered;
                if (x < minX) minX = x;
                if (x > maxX) maxX = x;
            }
        }
    }
    return covered;
}

}  // namespace

TEST(HasGlyph, OrdinaryFontHasLettersButNoIcons) {
    Font arial(PlainFont(L"Arial"));
    ASSERT_NE(arial.h, nullptr);
    EXPECT_TRUE(HasGlyph(arial.h, L'A'));
    EXPECT_TRUE(HasGlyph(arial.h, L'Ж'));
    EXPECT_FALSE(HasGlyph(arial.h, kIconChar));
    EXPECT_FALSE(HasGlyph(nullptr, L'A'));
}

TEST(FindIconFont, NamedFontIsTheOnlyOneTried) {
    {
        EnvOverride named(L"ZAV_ICON_FONT", L"Arial");
        Font f(FindIconFont(L'A', -20));
        ASSERT_NE(f.h, nullptr);
        LOGFONTW lf = {};
        ASSERT_GT(GetObjectW(f.h, sizeof(lf), &lf), 0);
        EXPECT_STREQ(lf.lfFaceName, L"Arial");
        EXPECT_EQ(lf.lfHeight, -20);
        EXPECT_EQ(lf.lfWidth, 0);
        EXPECT_EQ(lf.lfWeight, 400);
        EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
        EXPECT_EQ(lf.lfOutPrecision, OUT_TT_PRECIS);
        EXPECT_EQ(lf.lfQuality, ANTIALIASED_QUALITY);
        EXPECT_TRUE(HasGlyph(f.h, L'A'));
    }
    {
        // The named font lacks the glyph: no icon, whatever else is installed.
        EnvOverride named(L"ZAV_ICON_FONT", L"Arial");
        EXPECT_EQ(FindIconFont(kIconChar, -20), nullptr);
    }
}

TEST(DrawIconGlyph, NoIconFontAndNoFallbackGivesNothing) {
    if (IconFontInstalled()) GTEST_SKIP() << "this machine has an icon font";
    EnvOverride none(L"ZAV_ICON_FONT", nullptr);
    EXPECT_EQ(FindIconFont(kIconChar, -21), nullptr);
    EXPECT_EQ(DrawIconGlyph(kIconChar, 24, RGB(0, 120, 215), 0), nullptr);
}

TEST(DrawIconGlyph, FallbackLetterIsPremultipliedInTheColour) {
    if (IconFontInstalled()) GTEST_SKIP() << "this machine has an icon font";
    EnvOverride none(L"ZAV_ICON_FONT", nullptr);
    struct Case {
        int size;
        COLORREF colour;
    };
    const Case cases[] = {{24, RGB(200, 100, 50)}, {32, RGB(255, 255, 255)}, {16, RGB(0, 120, 215)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Bitmap b(DrawIconGlyph(kIconChar, c.size, c.colour, L'H'));
        ASSERT_NE(b.h, nullptr);
        int minX = 0, maxX = 0;
        const int covered = CheckPremultiplied(b.h, c.size, c.colour, minX, maxX);
        EXPECT_GT(covered, c.size);                 // a letter was drawn ...
        EXPECT_LT(covered, c.size * c.size / 2);    // ... not a filled square
        // Centred: the same room on the left and on the right, give or take rounding.
        EXPECT_LE(std::abs(minX - (c.size - 1 - maxX)), 3) << minX << ".." << maxX;
    }
}

TEST(DrawIconGlyph, NamedFontDrawsTheCharacterItself) {
    EnvOverride named(L"ZAV_ICON_FONT", L"Arial");
    Bitmap b(DrawIconGlyph(L'W', 24, RGB(10, 20, 30), 0));
    ASSERT_NE(b.h, nullptr);
    int minX = 0, maxX = 0;
    EXPECT_GT(CheckPremultiplied(b.h, 24, RGB(10, 20, 30), minX, maxX), 24);
    // A glyph the named font lacks gives nothing, even with no fallback to draw.
    EXPECT_EQ(DrawIconGlyph(kIconChar, 24, RGB(10, 20, 30), 0), nullptr);
}

// Top-down rows: the bar of a "T" is in the first rows of memory, its stem in the last ones.
TEST(DrawIconGlyph, RowsRunTopDown) {
    EnvOverride named(L"ZAV_ICON_FONT", L"Arial");
    const int size = 32;
    Bitmap b(DrawIconGlyph(L'T', size, RGB(255, 255, 255), 0));
    ASSERT_NE(b.h, nullptr);
    DIBSECTION dib = {};
    ASSERT_EQ(GetObjectW(b.h, sizeof(dib), &dib), static_cast<int>(sizeof(dib)));
    const auto* p = static_cast<const unsigned char*>(dib.dsBm.bmBits);
    ASSERT_NE(p, nullptr);
    auto rowCoverage = [&](int y) {
        int n = 0;
        for (int x = 0; x < size; ++x) n += p[(y * size + x) * 4 + 3] > 128 ? 1 : 0;
        return n;
    };
    int first = -1, last = -1;
    for (int y = 0; y < size; ++y) {
        if (rowCoverage(y) == 0) continue;
        if (first < 0) first = y;
        last = y;
    }
    ASSERT_GE(first, 0);
    ASSERT_GT(last, first + 4);
    EXPECT_GT(rowCoverage(first + 1), 3 * rowCoverage(last - 1));
}

TEST(DrawIconGlyph, EmptySizeGivesNothing) {
    EXPECT_EQ(DrawIconGlyph(L'A', 0, RGB(0, 0, 0), L'A'), nullptr);
    EXPECT_EQ(DrawIconGlyph(L'A', -5, RGB(0, 0, 0), L'A'), nullptr);
}
