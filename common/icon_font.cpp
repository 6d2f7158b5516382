#include "common/icon_font.h"

#include <cstring>
#include <vector>

namespace {

// A memory device context with the objects it had when made put back before it goes.
class MemoryDc {
public:
    MemoryDc() : dc_(CreateCompatibleDC(nullptr)) {}
    ~MemoryDc() {
        if (!dc_) return;
        if (oldFont_) SelectObject(dc_, oldFont_);
        if (oldBitmap_) SelectObject(dc_, oldBitmap_);
        DeleteDC(dc_);
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
    HDC get() const { return dc_; }
    void Select(HFONT font) {
        HGDIOBJ old = SelectObject(dc_, font);
        if (!oldFont_) oldFont_ = old;
    }
    void Select(HBITMAP bitmap) {
        HGDIOBJ old = SelectObject(dc_, bitmap);
        if (!oldBitmap_) oldBitmap_ = old;
    }

private:
    HDC dc_;
    HGDIOBJ oldFont_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
};

// Owns a GDI object until released to the caller.
template <class H>
class GdiObject {
public:
    explicit GdiObject(H h = nullptr) : h_(h) {}
    ~GdiObject() {
        if (h_) DeleteObject(h_);
    }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    H get() const { return h_; }
    H release() {
        H h = h_;
        h_ = nullptr;
        return h;
    }
    void reset(H h) {
        if (h_) DeleteObject(h_);
        h_ = h;
    }

private:
    H h_;
};

HFONT CreateIconFont(const wchar_t* face, int height) {
    return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                       CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, face);
}

// The font of the ZAV_ICON_FONT variable, cut to what a face name can hold; false when unset.
bool IconFontOverride(wchar_t (&face)[LF_FACESIZE]) {
    const DWORD needed = GetEnvironmentVariableW(L"ZAV_ICON_FONT", nullptr, 0);
    if (needed == 0) return false;
    std::vector<wchar_t> value(needed + 1, L'\0');
    const DWORD got = GetEnvironmentVariableW(L"ZAV_ICON_FONT", value.data(), static_cast<DWORD>(value.size()));
    if (got == 0 || got >= value.size()) return false;
    size_t length = got < LF_FACESIZE - 1 ? got : LF_FACESIZE - 1;
    std::memcpy(face, value.data(), length * sizeof(wchar_t));
    face[length] = L'\0';
    return true;
}

HFONT KeepIfHasGlyph(HFONT font, wchar_t ch) {
    if (font && HasGlyph(font, ch)) return font;
    if (font) DeleteObject(font);
    return nullptr;
}

}  // namespace

bool HasGlyph(HFONT font, wchar_t ch) {
    MemoryDc dc;
    if (!dc.get() || !font) return false;
    dc.Select(font);
    WORD index = 0xFFFF;
    if (GetGlyphIndicesW(dc.get(), &ch, 1, &index, GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) return false;
    return index != 0xFFFF;
}

HFONT FindIconFont(wchar_t ch, int height) {
    // A named font is the only one tried, so a tester can see what happens without icons
    // even on a machine that has them.
    wchar_t face[LF_FACESIZE] = {};
    if (IconFontOverride(face)) return KeepIfHasGlyph(CreateIconFont(face, height), ch);

    static const wchar_t* const kFonts[] = {L"Segoe Fluent Icons", L"Segoe MDL2 Assets", L"Segoe UI Symbol"};
    for (const wchar_t* name : kFonts) {
        if (HFONT font = KeepIfHasGlyph(CreateIconFont(name, height), ch)) return font;
    }
    return nullptr;
}

HBITMAP DrawIconGlyph(wchar_t ch, int size, COLORREF colour, wchar_t fallback) {
    if (size <= 0) return nullptr;

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = -size;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    GdiObject<HBITMAP> bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap.get() || !bits) return nullptr;
    const size_t pixelCount = static_cast<size_t>(size) * static_cast<size_t>(size);
    std::memset(bits, 0, pixelCount * 4);

    GdiObject<HFONT> font(FindIconFont(ch, -(size - 3)));
    wchar_t drawn = ch;
    if (!font.get()) {
        if (fallback == 0) return nullptr;
        // No icon font: a letter in the dialog font still tells the buttons apart.
        NONCLIENTMETRICSW metrics = {};
        metrics.cbSize = sizeof(metrics);
        LOGFONTW logFont = {};
        if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
            logFont = metrics.lfMessageFont;
        logFont.lfWeight = 600;
        logFont.lfHeight = -(size - 5);
        font.reset(CreateFontIndirectW(&logFont));
        if (!font.get()) return nullptr;
        drawn = fallback;
    }

    {
        MemoryDc dc;
        if (!dc.get()) return nullptr;
        dc.Select(bitmap.get());
        dc.Select(font.get());
        SetTextColor(dc.get(), RGB(255, 255, 255));
        SetBkMode(dc.get(), TRANSPARENT);
        RECT box = {0, 0, size, size};
        DrawTextW(dc.get(), &drawn, 1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
        GdiFlush();
    }

    // White on black becomes coverage; coverage times the colour is premultiplied BGRA.
    const unsigned blue = GetBValue(colour);
    const unsigned green = GetGValue(colour);
    const unsigned red = GetRValue(colour);
    auto* pixel = static_cast<unsigned char*>(bits);
    for (size_t i = 0; i < pixelCount; ++i, pixel += 4) {
        unsigned a = pixel[0];
        if (pixel[1] > a) a = pixel[1];
        if (pixel[2] > a) a = pixel[2];
        pixel[0] = static_cast<unsigned char>(a * blue / 255);
        pixel[1] = static_cast<unsigned char>(a * green / 255);
        pixel[2] = static_cast<unsigned char>(a * red / 255);
        pixel[3] = static_cast<unsigned char>(a);
    }
    return bitmap.release();
}

int AddIconGlyph(HIMAGELIST list, wchar_t ch, int size, COLORREF colour) {
    if (HBITMAP glyph = DrawIconGlyph(ch, size, colour, 0)) {
        int index = ImageList_Add(list, glyph, nullptr);
        DeleteObject(glyph);
        return index;
    }
    // A black square whose every pixel is masked out.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = size;
    bi.bmiHeader.biHeight = -size;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP blank = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!blank) return -1;
    if (bits) ZeroMemory(bits, static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
    int index = ImageList_AddMasked(list, blank, RGB(0, 0, 0));
    DeleteObject(blank);
    return index;
}
