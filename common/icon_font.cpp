/*
 * Renders one symbol glyph into a square premultiplied BGRA bitmap. FindIconFont tries only the
 * font named by ZAV_ICON_FONT when that variable is set, else a fixed list of symbol fonts,
 * keeping the first that HasGlyph accepts. DrawIconGlyph draws the glyph in white on a zeroed DIB,
 * then turns its brightness into alpha and scales the colour by it. AddIconGlyph puts that bitmap
 * into an image list, or a masked blank square when no glyph could be drawn, so a slot is added
 * either way.
 */
#include "common/icon_font.h"

#include "common/bitmap32.h"
#include "common/handles.h"

#include <cstring>
#include <vector>

namespace {

HFONT CreateIconFont(const wchar_t* face, int height) {
    return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                       CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, face);
}

// The font of the ZAV_ICON_FONT variable, cut to what a face name can hold; false when unset.
bool IconFontOverride(wchar_t (&face)[LF_FACESIZE]) {
    // With no buffer the call answers the needed size; 0 means the variable is unset.
    const DWORD needed = GetEnvironmentVariableW(L"ZAV_ICON_FONT", nullptr, 0);
    if (needed == 0) return false;
    std::vector<wchar_t> value(needed + 1, L'\0');
    const DWORD got = GetEnvironmentVariableW(L"ZAV_ICON_FONT", value.data(), static_cast<DWORD>(value.size()));
    // An answer at least the buffer size means the value grew between the two calls.
    if (got == 0 || got >= value.size()) return false;
    // At most LF_FACESIZE − 1 characters, leaving room for the terminator.
    size_t length = got < LF_FACESIZE - 1 ? got : LF_FACESIZE - 1;
    std::memcpy(face, value.data(), length * sizeof(wchar_t));
    face[length] = L'\0';
    return true;
}

// Takes ownership of font: it is returned only when it has the glyph, otherwise deleted; a null
// font gives null.
HFONT KeepIfHasGlyph(HFONT font, wchar_t ch) {
    ScopedFont owned(font);
    return owned && HasGlyph(owned.get(), ch) ? owned.release() : nullptr;
}

}  // namespace

bool HasGlyph(HFONT font, wchar_t ch) {
    ScopedMemoryDC dc(CreateCompatibleDC(nullptr));
    if (!dc || !font) return false;
    // Declared after dc, so the old font goes back in before the DC is deleted.
    ScopedSelectObject selected(dc.get(), font);
    WORD index = 0xFFFF;
    if (GetGlyphIndicesW(dc.get(), &ch, 1, &index, GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) return false;
    return index != 0xFFFF;
}

HFONT FindIconFont(wchar_t ch, int height) {
    // A named font is the only one tried, so a tester can see what happens without icons
    // even on a machine that has them.
    wchar_t face[LF_FACESIZE] = {};
    if (IconFontOverride(face)) return KeepIfHasGlyph(CreateIconFont(face, height), ch);

    // The fonts are tried in order; the caller owns the font returned.
    static const wchar_t* const kFonts[] = {L"Segoe Fluent Icons", L"Segoe MDL2 Assets", L"Segoe UI Symbol"};
    for (const wchar_t* name : kFonts) {
        if (HFONT font = KeepIfHasGlyph(CreateIconFont(name, height), ch)) return font;
    }
    return nullptr;
}

HBITMAP DrawIconGlyph(wchar_t ch, int size, COLORREF colour, wchar_t fallback) {
    if (size <= 0) return nullptr;

    void* bits = nullptr;
    ScopedBitmap bitmap(CreateTopDownDib32(size, size, &bits));
    if (!bitmap || !bits) return nullptr;
    const size_t pixelCount = static_cast<size_t>(size) * static_cast<size_t>(size);
    // Pixels the text never touches stay zero, which the conversion below turns into full
    // transparency.
    std::memset(bits, 0, pixelCount * 4);

    // A negative height asks for character height: size 16 gives 13 pixels.
    ScopedFont font(FindIconFont(ch, -(size - 3)));
    wchar_t drawn = ch;
    if (!font) {
        if (fallback == 0) return nullptr;
        // No icon font: a letter in the dialog font still tells the buttons apart.
        NONCLIENTMETRICSW metrics = {};
        metrics.cbSize = sizeof(metrics);
        LOGFONTW logFont = {};
        // If the query fails, logFont stays zeroed and the system picks a default face.
        if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
            logFont = metrics.lfMessageFont;
        logFont.lfWeight = 600;
        logFont.lfHeight = -(size - 5);
        font.reset(CreateFontIndirectW(&logFont));
        if (!font) return nullptr;
        drawn = fallback;
    }

    {
        // The block ends before the bits are read, so both selections are undone and the DC is
        // deleted first.
        ScopedMemoryDC dc(CreateCompatibleDC(nullptr));
        if (!dc) return nullptr;
        ScopedSelectObject selectedBitmap(dc.get(), bitmap.get());
        ScopedSelectObject selectedFont(dc.get(), font.get());
        SetTextColor(dc.get(), RGB(255, 255, 255));
        SetBkMode(dc.get(), TRANSPARENT);
        RECT box = {0, 0, size, size};
        DrawTextW(dc.get(), &drawn, 1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
        // Flushes batched GDI drawing into the DIB before its bits are read.
        GdiFlush();
    }

    // White on black becomes coverage; coverage times the colour is premultiplied BGRA.
    const unsigned blue = GetBValue(colour);
    const unsigned green = GetGValue(colour);
    const unsigned red = GetRValue(colour);
    auto* pixel = static_cast<unsigned char*>(bits);
    for (size_t i = 0; i < pixelCount; ++i, pixel += 4) {
        // Coverage is the brightest channel. Example: coverage 128 with pure red gives red 128,
        // alpha 128.
        unsigned a = pixel[0];
        if (pixel[1] > a) a = pixel[1];
        if (pixel[2] > a) a = pixel[2];
        pixel[0] = static_cast<unsigned char>(a * blue / 255);
        pixel[1] = static_cast<unsigned char>(a * green / 255);
        pixel[2] = static_cast<unsigned char>(a * red / 255);
        pixel[3] = static_cast<unsigned char>(a);
    }
    // The caller owns the bitmap.
    return bitmap.release();
}

int AddIconGlyph(HIMAGELIST list, wchar_t ch, int size, COLORREF colour) {
    if (ScopedBitmap glyph{DrawIconGlyph(ch, size, colour, 0)}) return ImageList_Add(list, glyph.get(), nullptr);
    // A black square whose every pixel is masked out.
    void* bits = nullptr;
    ScopedBitmap blank(CreateTopDownDib32(size, size, &bits));
    // −1 matches what ImageList_Add answers on failure.
    if (!blank) return -1;
    if (bits) ZeroMemory(bits, static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
    return ImageList_AddMasked(list, blank.get(), RGB(0, 0, 0));
}
