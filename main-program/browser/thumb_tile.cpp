/*
 * Builds the square tiles of the thumbnail view as premultiplied 32-bit pixel buffers.
 * MakeThumbnailTile takes a picture from the cache or produces it: a shell thumbnail for videos, a
 * page from ExtractComicPage for comics, otherwise a decode of the file. It then fits the picture
 * into the tile with WIC, stores the fitted pixels in the cache and composes them onto a white mat
 * with a grey border. Folder tiles and document cards are drawn from shell icons instead, the card
 * as a rounded shape with an extension label. TileToBitmap hands any tile to GDI as a DIB section.
 */
#include "main-program/browser/thumb_tile.h"

#include "main-program/browser/shell_thumbnail.h"

#include <commctrl.h>
#include <commoncontrols.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "common/bitmap32.h"
#include "common/image_decoder.h"
#include "main-program/browser/thumb_cache.h"
#include "main-program/special-viewers/comics/comic_cache.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr uint32_t kMatBorder = 0xFF969696u;  // RGB 150,150,150

// Packs the channels as 0xAARRGGBB without clamping, so each argument must already lie in 0..255.
uint32_t Pack(int a, int r, int g, int b) {
    return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
           static_cast<uint32_t>(b);
}

// Alpha 0 and colour 0 everywhere, which is fully transparent in premultiplied form.
TilePixels Blank(int size) {
    TilePixels tile;
    tile.width = tile.height = size;
    tile.pixels.assign(static_cast<size_t>(size) * size, 0);
    return tile;
}

// A DIB section the size of the tile, for GDI to draw into.
struct Canvas {
    ScopedBitmap bitmap;
    uint32_t* bits = nullptr;
    int width = 0;
    int height = 0;
};

// Leaves canvas unchanged on failure. On success canvas owns the bitmap, and bits points into that
// bitmap's memory for as long as it lives.
bool MakeCanvas(int width, int height, Canvas& canvas) {
    void* bits = nullptr;
    ScopedBitmap bitmap(CreateTopDownDib32(width, height, &bits));
    if (!bitmap || !bits) return false;
    canvas.bitmap = std::move(bitmap);
    canvas.bits = static_cast<uint32_t*>(bits);
    canvas.width = width;
    canvas.height = height;
    return true;
}

// An icon file location ("path,index") loaded at one size.
HICON LoadIconAt(const std::wstring& file, int index, int size) {
    if (file.empty()) return nullptr;
    HICON icon = nullptr;
    // SHDefExtractIconW takes the large size in the low word and the small size in the high word;
    // both are the wanted size, and only the large icon is requested.
    const UINT sizes = MAKELONG(size, size);
    if (SHDefExtractIconW(file.c_str(), index, 0, &icon, nullptr, sizes) == S_OK && icon) return icon;
    return nullptr;
}

// The system's stock icon; Wine answers S_OK with no location, so the shell's icon for a
// stand-in name with the given attributes is used then (jumbo list, else the large icon).
HICON LoadStockIcon(SHSTOCKICONID id, const wchar_t* standIn, DWORD attributes, int size) {
    SHSTOCKICONINFO info{};
    info.cbSize = sizeof info;
    if (SUCCEEDED(SHGetStockIconInfo(id, SHGSI_ICONLOCATION, &info)) && info.iIcon != -1 && info.szPath[0]) {
        if (HICON icon = LoadIconAt(info.szPath, info.iIcon, size)) return icon;
    }
    SHFILEINFOW file{};
    if (SHGetFileInfoW(standIn, attributes, &file, sizeof file, SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX)) {
        // Above 48 pixels the jumbo list is tried first and then the extra-large one; at 48 or
        // less only the extra-large list is used.
        const int lists[] = {size > 48 ? SHIL_JUMBO : SHIL_EXTRALARGE, SHIL_EXTRALARGE};
        for (int list : lists) {
            ComPtr<IImageList> images;
            HICON icon = nullptr;
            if (SUCCEEDED(SHGetImageList(list, IID_PPV_ARGS(&images))) &&
                images && SUCCEEDED(images->GetIcon(file.iIcon, ILD_TRANSPARENT, &icon)) && icon) {
                return icon;
            }
        }
    }
    file = SHFILEINFOW{};
    if (SHGetFileInfoW(standIn, attributes, &file, sizeof file, SHGFI_USEFILEATTRIBUTES | SHGFI_ICON | SHGFI_LARGEICON)) {
        return file.hIcon;
    }
    return nullptr;
}

// Draws the icon at (x, y) in s x s over the tile. The icon is drawn once on black and once on
// white: the difference gives its coverage whether it carries an alpha channel or only a mask,
// which GDI alone would leave at alpha 0 in a 32-bit bitmap.
void DrawIconOver(TilePixels& tile, HICON icon, int x, int y, int s) {
    if (!icon || s <= 0) return;
    Canvas dark, light;
    ScopedMemoryDC dc(CreateCompatibleDC(nullptr));
    if (!dc || !MakeCanvas(s, s, dark) || !MakeCanvas(s, s, light)) return;
    const size_t count = static_cast<size_t>(s) * s;
    // Both canvases start opaque, one black and one white, so that the per-pixel difference after
    // drawing measures how much the icon covers.
    std::fill(dark.bits, dark.bits + count, 0xFF000000u);
    std::fill(light.bits, light.bits + count, 0xFFFFFFFFu);
    for (Canvas* canvas : {&dark, &light}) {
        ScopedSelectObject selected(dc.get(), canvas->bitmap.get());
        DrawIconEx(dc.get(), 0, 0, icon, s, s, 0, nullptr, DI_NORMAL);
        GdiFlush();
    }
    for (int j = 0; j < s; ++j) {
        const int ty = y + j;
        if (ty < 0 || ty >= tile.height) continue;
        for (int i = 0; i < s; ++i) {
            const int tx = x + i;
            if (tx < 0 || tx >= tile.width) continue;
            const uint32_t d = dark.bits[static_cast<size_t>(j) * s + i];
            const uint32_t l = light.bits[static_cast<size_t>(j) * s + i];
            // A fully covered pixel reads the same on both canvases (spread 0, alpha 255), an
            // untouched one reads black and white (spread 255, alpha 0); e.g. a half-covered pure
            // red pixel gives dark (128,0,0), light (255,127,127), spread 127, alpha 128.
            const int spread = std::max({PixelR(l) - PixelR(d), PixelG(l) - PixelG(d), PixelB(l) - PixelB(d), 0});
            const int a = 255 - std::min(spread, 255);
            if (a == 0) continue;
            // The colour drawn over black is already multiplied by the coverage; capping each
            // channel at a keeps it a valid premultiplied value despite rounding.
            const int r = std::min<int>(PixelR(d), a), g = std::min<int>(PixelG(d), a), b = std::min<int>(PixelB(d), a);
            uint32_t& dst = tile.pixels[static_cast<size_t>(ty) * tile.width + tx];
            const int keep = 255 - a;  // premultiplied source over
            // Each channel becomes source plus destination times (255 - a) / 255; e.g. a 128 over
            // an opaque white pixel keeps 255 * 127 / 255 = 127 of the white.
            dst = Pack(a + PixelA(dst) * keep / 255, r + PixelR(dst) * keep / 255, g + PixelG(dst) * keep / 255,
                       b + PixelB(dst) * keep / 255);
        }
    }
}

// The default icon text of an extension's association ("path,index"), empty when none.
std::wstring AssociatedIconText(std::wstring_view extension) {
    if (extension.empty()) return {};
    const std::wstring ext(extension);
    wchar_t buffer[MAX_PATH * 2] = {};
    DWORD length = static_cast<DWORD>(std::size(buffer));
    // ASSOCF_NOTRUNCATE makes a value too long for the buffer fail instead of being cut, so a
    // partial location is never returned.
    if (AssocQueryStringW(ASSOCF_NOTRUNCATE, ASSOCSTR_DEFAULTICON, ext.c_str(), nullptr, buffer, &length) != S_OK) {
        return {};
    }
    return buffer;
}

bool ParseIconLocation(const std::wstring& text, std::wstring& file, int& index) {
    std::wstring path = text;
    index = 0;
    // The index follows the last comma, e.g. "C:\x.dll,-12" gives index -12 and the path before
    // the comma; if no number follows, the comma stays in the path and the index is 0.
    const size_t comma = path.rfind(L',');
    if (comma != std::wstring::npos) {
        const std::wstring number = path.substr(comma + 1);
        wchar_t* end = nullptr;
        const long value = std::wcstol(number.c_str(), &end, 10);
        if (end != number.c_str()) {
            index = static_cast<int>(value);
            path.resize(comma);
        }
    }
    while (!path.empty() && (path.back() == L' ' || path.back() == L'"')) path.pop_back();
    size_t start = 0;
    while (start < path.size() && (path[start] == L' ' || path[start] == L'"')) ++start;
    path.erase(0, start);
    if (path.empty()) return false;
    wchar_t expanded[MAX_PATH * 2] = {};
    const DWORD n = ExpandEnvironmentStringsW(path.c_str(), expanded, static_cast<DWORD>(std::size(expanded)));
    // The return value is the size needed including the terminator; 0 or a size beyond the buffer
    // means failure or a cut result, so the unexpanded path is kept.
    file = (n > 0 && n <= std::size(expanded)) ? std::wstring(expanded) : path;
    return true;
}

HICON CardIcon(std::wstring_view extension, int s) {
    const std::wstring standIn = L"file" + std::wstring(extension);
    const std::wstring text = AssociatedIconText(extension);
    if (text.empty()) return LoadStockIcon(SIID_DOCNOASSOC, standIn.c_str(), FILE_ATTRIBUTE_NORMAL, s);
    std::wstring file;
    int index = 0;
    // A default icon text containing %1 depends on each file rather than naming a fixed location,
    // so it goes to the stock icon for an associated document.
    if (text.find(L"%1") == std::wstring::npos && ParseIconLocation(text, file, index)) {
        if (HICON icon = LoadIconAt(file, index, s)) return icon;
    }
    return LoadStockIcon(SIID_DOCASSOC, standIn.c_str(), FILE_ATTRIBUTE_NORMAL, s);
}

// Signed distance from a pixel centre to a rounded rectangle's outline (negative inside).
double RoundedRectDistance(double px, double py, double left, double top, double width, double height, double radius) {
    const double cx = left + width / 2, cy = top + height / 2;
    // Shrinks the box by the radius, measures to that inner box and subtracts the radius; e.g. the
    // centre of a 100 by 100 box with radius 10 gives -40 - 10 = -50.
    const double qx = std::fabs(px - cx) - (width / 2 - radius);
    const double qy = std::fabs(py - cy) - (height / 2 - radius);
    const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - radius;
}

void DrawLabel(TilePixels& tile, const std::wstring& label, const RECT& box, int height) {
    if (label.empty() || height <= 0) return;
    Canvas canvas;
    ScopedMemoryDC dc(CreateCompatibleDC(nullptr));
    if (!dc || !MakeCanvas(tile.width, tile.height, canvas)) return;
    // The canvas starts as a copy of the tile so that smoothed text blends with what is already
    // drawn there.
    std::memcpy(canvas.bits, tile.pixels.data(), tile.pixels.size() * sizeof(uint32_t));

    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    LOGFONTW lf{};
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        // Only the face name of the message font is taken; the height, weight and quality are set
        // below. If the query fails the face name stays empty and GDI picks a default face.
        std::memcpy(lf.lfFaceName, metrics.lfMessageFont.lfFaceName, sizeof lf.lfFaceName);
    }
    // A positive lfHeight asks GDI for that cell height, so the text fits a label row of height
    // pixels.
    lf.lfHeight = height;
    lf.lfWeight = 600;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = CLEARTYPE_QUALITY;
    ScopedFont font(CreateFontIndirectW(&lf));
    if (!font) return;

    ScopedSelectObject selectedBitmap(dc.get(), canvas.bitmap.get());
    ScopedSelectObject selectedFont(dc.get(), font.get());
    SetBkMode(dc.get(), TRANSPARENT);
    SetTextColor(dc.get(), RGB(120, 120, 120));
    RECT rect = box;
    DrawTextW(dc.get(), label.c_str(), static_cast<int>(label.size()), &rect,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    GdiFlush();
    selectedFont.reset();
    selectedBitmap.reset();

    // GDI text leaves alpha alone (or zeroes it): whatever it changed becomes opaque.
    for (size_t i = 0; i < tile.pixels.size(); ++i) {
        const uint32_t was = tile.pixels[i], now = canvas.bits[i];
        if ((was & 0x00FFFFFFu) != (now & 0x00FFFFFFu)) tile.pixels[i] = now | 0xFF000000u;
    }
}

}  // namespace

FitResult FitThumbnail(uint32_t width, uint32_t height, int size) {
    FitResult fit{width, height};
    // Zero or negative sizes and empty dimensions give the source size unchanged.
    if (size <= 0 || width == 0 || height == 0) return fit;
    const uint64_t box = static_cast<uint64_t>(size);
    // Pictures already inside the box are never enlarged.
    if (width <= box && height <= box) return fit;
    // Exact integer form of min(size / w, size / h): the longer side becomes the box, the other
    // is truncated (never to 0).
    if (width >= height) {
        fit.width = static_cast<uint32_t>(box);
        // E.g. 400x300 into 96 gives width 96 and height 300 * 96 / 400 = 72; a 5000x1 strip gives
        // height 1 rather than 0.
        fit.height = static_cast<uint32_t>(std::max<uint64_t>(1, static_cast<uint64_t>(height) * box / width));
    } else {
        fit.height = static_cast<uint32_t>(box);
        fit.width = static_cast<uint32_t>(std::max<uint64_t>(1, static_cast<uint64_t>(width) * box / height));
    }
    return fit;
}

TileRect ThumbMatRect(int w, int h, int size) {
    // The mat reaches 3 pixels past the picture on each side but starts at the tile edge when the
    // margin is under 4, and it is cut at the tile; e.g. 96x72 in 96: x0 0 gives left 0, right 96;
    // y0 12 gives top 9, bottom 87.
    const int x0 = (size - w) / 2, y0 = (size - h) / 2;
    TileRect mat;
    mat.left = x0 < 4 ? 0 : x0 - 3;
    mat.top = y0 < 4 ? 0 : y0 - 3;
    mat.right = std::min(mat.left + w + 6, size);
    mat.bottom = std::min(mat.top + h + 6, size);
    return mat;
}

bool FitSourcePixels(const LoadedImage& source, int size, TilePixels& out) {
    out = TilePixels{};
    // out is cleared first so that every failure leaves it empty; sizes outside
    // kMinThumbTile..kMaxThumbTile are refused.
    if (!source.bitmap || size < kMinThumbTile || size > kMaxThumbTile) return false;
    IWICImagingFactory* factory = GetWicFactory();
    if (!factory) return false;
    UINT w = 0, h = 0;
    if (FAILED(source.bitmap->GetSize(&w, &h)) || w == 0 || h == 0) return false;
    const FitResult fit = FitThumbnail(w, h, size);
    ComPtr<IWICBitmapSource> scaled = source.bitmap;
    if (fit.width != w || fit.height != h) {
        ComPtr<IWICBitmapScaler> scaler;
        if (FAILED(factory->CreateBitmapScaler(&scaler)) ||
            FAILED(scaler->Initialize(source.bitmap.Get(), fit.width, fit.height, WICBitmapInterpolationModeFant))) {
            return false;
        }
        scaled = scaler;
    }
    ComPtr<IWICBitmapSource> converted;
    // Premultiplied BGRA stored little-endian in uint32_t gives the same 0xAARRGGBB layout that
    // Pack builds.
    if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppPBGRA, scaled.Get(), &converted))) return false;
    TilePixels pixels;
    pixels.width = static_cast<int>(fit.width);
    pixels.height = static_cast<int>(fit.height);
    pixels.pixels.assign(static_cast<size_t>(fit.width) * fit.height, 0);
    // The stride is fit.width * 4 bytes, with rows packed without padding to match the vector.
    if (FAILED(converted->CopyPixels(nullptr, fit.width * 4, static_cast<UINT>(pixels.pixels.size() * 4),
                                     reinterpret_cast<BYTE*>(pixels.pixels.data())))) {
        return false;
    }
    out = std::move(pixels);
    return true;
}

TilePixels ComposeThumbTile(const TilePixels& fitted, int size) {
    TilePixels tile = Blank(size);
    // The fitted size is capped at the tile, and a buffer shorter than its stated size gives a
    // blank tile.
    const int w = std::min(fitted.width, size), h = std::min(fitted.height, size);
    if (w <= 0 || h <= 0 || fitted.pixels.size() < static_cast<size_t>(fitted.width) * fitted.height) return tile;
    const TileRect mat = ThumbMatRect(w, h, size);
    for (int y = mat.top; y < mat.bottom; ++y) {
        std::fill(tile.pixels.begin() + static_cast<size_t>(y) * size + mat.left,
                  tile.pixels.begin() + static_cast<size_t>(y) * size + mat.right, kOpaqueWhite);
    }
    const int x0 = (size - w) / 2, y0 = (size - h) / 2;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t p = fitted.At(x, y);
            // Adding the missing alpha to each premultiplied channel composites the pixel over
            // white; e.g. half-transparent black (alpha 128, colour 0) becomes grey 127, and alpha
            // 0 becomes white.
            const int lift = 255 - PixelA(p);
            tile.pixels[static_cast<size_t>(y0 + y) * size + x0 + x] =
                Pack(255, std::min(PixelR(p) + lift, 255), std::min(PixelG(p) + lift, 255), std::min(PixelB(p) + lift, 255));
        }
    }
    // The border is drawn last on the mat's outer ring, so where the mat is cut at a tile edge the
    // border covers the picture's edge pixels.
    for (int x = mat.left; x < mat.right; ++x) {
        tile.pixels[static_cast<size_t>(mat.top) * size + x] = kMatBorder;
        tile.pixels[static_cast<size_t>(mat.bottom - 1) * size + x] = kMatBorder;
    }
    for (int y = mat.top; y < mat.bottom; ++y) {
        tile.pixels[static_cast<size_t>(y) * size + mat.left] = kMatBorder;
        tile.pixels[static_cast<size_t>(y) * size + mat.right - 1] = kMatBorder;
    }
    return tile;
}

TilePixels MakeFolderTile(int size) {
    if (size < kMinThumbTile || size > kMaxThumbTile) return {};
    TilePixels tile = Blank(size);
    // The folder icon takes 72% of the tile, centred; e.g. a 96 tile gives a 69-pixel icon at
    // offset 13.
    const int s = std::min(static_cast<int>(size * 0.72), size);
    ScopedIcon icon(LoadStockIcon(SIID_FOLDER, L"folder", FILE_ATTRIBUTE_DIRECTORY, s));
    const int at = (size - s) / 2;
    DrawIconOver(tile, icon.get(), at, at, s);
    return tile;
}

CardGeometry ComputeCardGeometry(int size, bool hasExtension) {
    // E.g. size 96 with an extension: margin 3.84, card 66.24 by 88.32 at left 14.88, radius 5.76,
    // icon 29, label 10, gap 2, iconTop (96 - 41) / 2 = 27.
    const double T = size;
    CardGeometry g;
    g.margin = std::max(0.04 * T, 3.0);
    g.cardHeight = T - 2 * g.margin;
    g.cardWidth = 0.75 * g.cardHeight;
    g.cardLeft = (T - g.cardWidth) / 2;
    g.radius = std::max(0.06 * T, 4.0);
    // The icon is never drawn larger than 64 pixels, however large the tile.
    g.iconSize = static_cast<int>(std::min(hasExtension ? 0.45 * g.cardWidth : 0.6 * g.cardWidth, 64.0));
    g.labelHeight = hasExtension ? static_cast<int>(std::max(0.16 * g.cardWidth, 10.0)) : 0;
    g.gap = hasExtension ? static_cast<int>(std::max(0.04 * g.cardWidth, 2.0)) : 0;
    g.iconTop = (size - (g.iconSize + g.gap + g.labelHeight)) / 2;
    return g;
}

std::wstring CardLabel(std::wstring_view extension) {
    std::wstring label(extension);
    if (!label.empty() && label.front() == L'.') label.erase(0, 1);
    // Upper-cased in place by the system's rules, so ".jpg" becomes "JPG".
    if (!label.empty()) CharUpperBuffW(label.data(), static_cast<DWORD>(label.size()));
    return label;
}

TilePixels MakeDocumentCard(int size, std::wstring_view extension) {
    if (size < kMinThumbTile || size > kMaxThumbTile) return {};
    // An empty extension or a lone "." counts as none; the card then gets a larger icon and no
    // label.
    const bool hasExtension = extension.size() > 1;
    const CardGeometry g = ComputeCardGeometry(size, hasExtension);
    TilePixels tile = Blank(size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double d =
                RoundedRectDistance(x + 0.5, y + 0.5, g.cardLeft, g.margin, g.cardWidth, g.cardHeight, g.radius);
            // Antialiasing over half a pixel each side of the outline: d of -0.5 or less is fully
            // covered, 0.5 or more is left transparent.
            const double coverage = std::clamp(0.5 - d, 0.0, 1.0);
            if (coverage <= 0) continue;
            const double rim = std::clamp(-d - 0.5, 0.0, 1.0);  // 0 on the outline, 1 a pixel inside
            // The outline is grey 190 and the interior 250, both multiplied by coverage to stay
            // premultiplied.
            const double grey = 190 + 60 * rim;
            const int a = static_cast<int>(std::lround(255 * coverage));
            const int c = static_cast<int>(std::lround(grey * coverage));
            tile.pixels[static_cast<size_t>(y) * size + x] = Pack(a, c, c, c);
        }
    }
    // With an empty extension there is no association text, so CardIcon falls to the stock icon
    // for a document without an association.
    ScopedIcon icon(CardIcon(hasExtension ? extension : std::wstring_view{}, g.iconSize));
    DrawIconOver(tile, icon.get(), (size - g.iconSize) / 2, g.iconTop, g.iconSize);
    if (hasExtension) {
        const int top = g.iconTop + g.iconSize + g.gap;
        // margin plus cardHeight equals the tile size less the margin, so the box runs from margin
        // + 4 to size - margin - 4, centred on the tile and wider than the card.
        const RECT box{static_cast<LONG>(g.margin + 4), top, static_cast<LONG>(g.margin + g.cardHeight - 4),
                       top + g.labelHeight + 4};
        DrawLabel(tile, CardLabel(extension), box, g.labelHeight);
    }
    return tile;
}

ScopedBitmap TileToBitmap(const TilePixels& tile) {
    Canvas canvas;
    if (tile.width <= 0 || tile.height <= 0 ||
        tile.pixels.size() != static_cast<size_t>(tile.width) * tile.height || !MakeCanvas(tile.width, tile.height, canvas)) {
        return {};
    }
    std::memcpy(canvas.bits, tile.pixels.data(), tile.pixels.size() * sizeof(uint32_t));
    GdiFlush();
    return std::move(canvas.bitmap);
}

bool PixelsToImage(const TilePixels& pixels, LoadedImage& out) {
    out = LoadedImage{};
    if (pixels.width <= 0 || pixels.height <= 0 ||
        pixels.pixels.size() != static_cast<size_t>(pixels.width) * pixels.height) {
        return false;
    }
    IWICImagingFactory* factory = GetWicFactory();
    ComPtr<IWICBitmap> bitmap;
    if (!factory || FAILED(factory->CreateBitmapFromMemory(
                        static_cast<UINT>(pixels.width), static_cast<UINT>(pixels.height),
                        GUID_WICPixelFormat32bppPBGRA, static_cast<UINT>(pixels.width) * 4,
                        static_cast<UINT>(pixels.pixels.size() * 4),
                        reinterpret_cast<BYTE*>(const_cast<uint32_t*>(pixels.pixels.data())), &bitmap))) {
        return false;
    }
    out.bitmap = bitmap;
    out.width = out.bitmapWidth = static_cast<uint32_t>(pixels.width);
    out.height = out.bitmapHeight = static_cast<uint32_t>(pixels.height);
    out.bitsPerPixel = 32;
    out.format = L"tile";
    return true;
}

bool MakeThumbnailTile(const ThumbJobInput& job, ThumbCache* cache, TilePixels& out) {
    out = TilePixels{};
    if (job.size < kMinThumbTile || job.size > kMaxThumbTile || job.path.empty()) return false;
    // filePath, when set, is what gets read; path stays the key used with the cache.
    const std::wstring& file = job.filePath.empty() ? job.path : job.filePath;
    // A cache opened for another tile size (the setting changed while jobs were queued) is left alone.
    const bool useCache = cache && cache->IsOpen() && cache->TileSize() == job.size;
    LoadedImage source;
    // A cache hit skips decoding entirely; the stored picture is fitted again below, which leaves
    // an already fitted size unchanged.
    bool found = useCache && cache->Lookup(job.path, job.stamp, job.fileSize, source);
    if (!found) {
        bool produced = false;
        if (job.isVideo) {
            produced = ShellThumbnail(file, job.size, source);
        } else if (job.isComic) {
            const std::wstring page = ExtractComicPage(file);
            produced = !page.empty() && DecodeThumbnail(page, job.size, source);
        } else {
            produced = DecodeThumbnail(file, job.size, source);
        }
        // A producer that reports success without a bitmap also fails the job.
        if (!produced || !source.bitmap) return false;
    }
    TilePixels fitted;
    if (!FitSourcePixels(source, job.size, fitted)) return false;
    // Only a picture produced now is stored; one found in the cache is not written back.
    if (!found && useCache) {
        // What is stored is what the tile shows: fitted first, so that a source larger than the
        // tile (the shell's video thumbnails may be) is kept too, not refused and made again.
        LoadedImage reduced;
        if (PixelsToImage(fitted, reduced)) cache->Store(job.path, job.stamp, job.fileSize, reduced);
    }
    out = ComposeThumbTile(fitted, job.size);
    return true;
}
