#include "common/settings.h"

#include "common/handles.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <type_traits>
#include <vector>

namespace {

// A margin is stored as whole tenths of a millimetre so that every program reads the same
// number back; the wrapper lets the value table tell it apart from ordinary doubles.
struct Margin {
    double& mm;
};
struct ConstMargin {
    const double& mm;
};

// Every persisted value in the record's order, with the registry name that stores it. Load and
// Save both walk this one list, so a value can never be read under one name and written under
// another. ShowThumbnails is absent on purpose: it is only read, for the ViewMode migration.
template <class S, class Visit>
void ForEachValue(S& s, Visit&& v) {
    using MarginRef = std::conditional_t<std::is_const_v<S>, ConstMargin, Margin>;
    v(L"EnlargeSmall", s.EnlargeSmall);
    v(L"ShrinkLarge", s.ShrinkLarge);
    v(L"HighQuality", s.HighQuality);
    v(L"ViewMode", s.ViewMode);
    v(L"ThumbSize", s.ThumbSize);
    v(L"VideoThumbnails", s.VideoThumbnails);
    v(L"LoopNavigation", s.LoopNavigation);
    v(L"PreloadNeighbors", s.PreloadNeighbors);
    v(L"ShowHiddenFiles", s.ShowHiddenFiles);
    v(L"BgColor", s.BgColor);
    v(L"ViewerWindowed", s.ViewerWindowed);
    v(L"ViewX", s.ViewX);
    v(L"ViewY", s.ViewY);
    v(L"ViewW", s.ViewW);
    v(L"ViewH", s.ViewH);
    v(L"ViewMax", s.ViewMax);
    v(L"JsonFormat", s.JsonFormat);
    v(L"JsonWordWrap", s.JsonWordWrap);
    v(L"TreeWidth", s.TreeWidth);
    v(L"PreviewWidth", s.PreviewWidth);
    v(L"WinX", s.WinX);
    v(L"WinY", s.WinY);
    v(L"WinW", s.WinW);
    v(L"WinH", s.WinH);
    v(L"WinMax", s.WinMax);
    v(L"SortColumn", s.SortColumn);
    v(L"SortAsc", s.SortAsc);
    v(L"StartFolderMode", s.StartFolderMode);
    v(L"StartFolder", s.StartFolder);
    v(L"Column0", s.Column[0]);
    v(L"Column1", s.Column[1]);
    v(L"Column2", s.Column[2]);
    v(L"Column3", s.Column[3]);
    v(L"ColumnsCustom", s.ColumnsCustom);
    v(L"ConvFormat", s.ConvFormat);
    v(L"ConvQuality", s.ConvQuality);
    v(L"ConvSubsampling", s.ConvSubsampling);
    v(L"ConvKeepMetadata", s.ConvKeepMetadata);
    v(L"ConvInterlaced", s.ConvInterlaced);
    v(L"ConvPngFilter", s.ConvPngFilter);
    v(L"ConvSameFolder", s.ConvSameFolder);
    v(L"ConvOutputFolder", s.ConvOutputFolder);
    v(L"ConvSuffix", s.ConvSuffix);
    v(L"ConvDeleteOriginals", s.ConvDeleteOriginals);
    v(L"ConvOverwrite", s.ConvOverwrite);
    v(L"RenameUsePattern", s.RenameUsePattern);
    v(L"RenamePattern", s.RenamePattern);
    v(L"RenameStartAt", s.RenameStartAt);
    v(L"RenameCase", s.RenameCase);
    v(L"RenameFind", s.RenameFind);
    v(L"RenameReplace", s.RenameReplace);
    v(L"LastFolder", s.LastFolder);
    v(L"EditorColor", s.EditorColor);
    v(L"EditorFillColor", s.EditorFillColor);
    v(L"EditorThickness", s.EditorThickness);
    v(L"EditorIntensity", s.EditorIntensity);
    v(L"EditorFeather", s.EditorFeather);
    v(L"EditorFilled", s.EditorFilled);
    v(L"EditorEllipseArea", s.EditorEllipseArea);
    v(L"EditorTextBox", s.EditorTextBox);
    v(L"EditorAlignH", s.EditorAlignH);
    v(L"EditorAlignV", s.EditorAlignV);
    v(L"EditorFrameColor", s.EditorFrameColor);
    v(L"EditorFrameThickness", s.EditorFrameThickness);
    v(L"EditorFrameMargin", s.EditorFrameMargin);
    v(L"EditorFrameOpacity", s.EditorFrameOpacity);
    v(L"EditorPanButton", s.EditorPanButton);
    v(L"EditorResetTool", s.EditorResetTool);
    v(L"PrintPrinter", s.PrintPrinter);
    v(L"PrintDpi", s.PrintDpi);
    v(L"PrintLandscape", s.PrintLandscape);
    v(L"PrintScaleMode", s.PrintScaleMode);
    v(L"PrintScalePercent", s.PrintScalePercent);
    v(L"PrintAlignH", s.PrintAlignH);
    v(L"PrintAlignV", s.PrintAlignV);
    v(L"PrintMarginLeft", MarginRef{s.PrintMarginLeft});
    v(L"PrintMarginTop", MarginRef{s.PrintMarginTop});
    v(L"PrintMarginRight", MarginRef{s.PrintMarginRight});
    v(L"PrintMarginBottom", MarginRef{s.PrintMarginBottom});
}

// A DWORD counts only when the value exists, is REG_DWORD and holds exactly four bytes; a
// shorter REG_DWORD would leave part of the number unset.
bool ReadDword(HKEY key, const wchar_t* name, DWORD& out) {
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
        return false;
    if (type != REG_DWORD || size != sizeof(value)) return false;
    out = value;
    return true;
}

// Nothing a user sets here comes near this; a larger value is damage, not a preference.
constexpr DWORD kMaxStringBytes = 1u << 20;

void ReadString(HKEY key, const wchar_t* name, std::wstring& field) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return;
    // A REG_EXPAND_SZ or a value too short to hold even one character keeps the default.
    if (type != REG_SZ || size <= 1 || size > kMaxStringBytes) return;
    const size_t chars = size / 2;
    // One spare character: the stored bytes need not end with a NUL (nor with a whole
    // character), and the registry hands back exactly what is stored.
    std::vector<wchar_t> buffer(chars + 1, L'\0');
    DWORD got = size;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got) != ERROR_SUCCESS ||
        type != REG_SZ) {
        // It changed between the two queries; what is left is not trustworthy.
        field.clear();
        return;
    }
    const size_t available = std::min<size_t>(got / 2, chars);
    size_t length = 0;
    while (length < available && buffer[length] != L'\0') ++length;
    field.assign(buffer.data(), length);
}

struct Reader {
    HKEY key;
    void operator()(const wchar_t* name, bool& field) const {
        DWORD v = 0;
        if (ReadDword(key, name, v)) field = v != 0;
    }
    void operator()(const wchar_t* name, int& field) const {
        DWORD v = 0;
        if (ReadDword(key, name, v)) field = static_cast<int>(v);
    }
    void operator()(const wchar_t* name, std::wstring& field) const { ReadString(key, name, field); }
    void operator()(const wchar_t* name, Margin m) const {
        DWORD v = 0;
        // Signed, so that a negative margin written by Save reads back as itself.
        if (ReadDword(key, name, v)) m.mm = static_cast<int>(v) / 10.0;
    }
};

void WriteDword(HKEY key, const wchar_t* name, DWORD value) {
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

struct Writer {
    HKEY key;
    void operator()(const wchar_t* name, const bool& field) const { WriteDword(key, name, field ? 1 : 0); }
    void operator()(const wchar_t* name, const int& field) const {
        WriteDword(key, name, static_cast<DWORD>(field));
    }
    void operator()(const wchar_t* name, const std::wstring& field) const {
        // The terminating NUL is part of the stored data.
        const size_t bytes = (field.size() + 1) * sizeof(wchar_t);
        if (bytes > kMaxStringBytes) return;
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(field.c_str()), static_cast<DWORD>(bytes));
    }
    void operator()(const wchar_t* name, ConstMargin m) const {
        // Truncation, not rounding: 12.55 mm is stored as 125. The range check keeps the
        // conversion defined for absurd or non-numeric margins.
        const double tenths = m.mm * 10.0;
        int value = 0;
        if (std::isnan(tenths)) value = 0;
        else if (tenths >= static_cast<double>(INT_MAX)) value = INT_MAX;
        else if (tenths <= static_cast<double>(INT_MIN)) value = INT_MIN;
        else value = static_cast<int>(tenths);
        WriteDword(key, name, static_cast<DWORD>(value));
    }
};

// "Above": a negative number is a huge unsigned one and so out of range too.
void ResetIfAbove(int& v, unsigned high, int replacement) {
    if (static_cast<unsigned>(v) > high) v = replacement;
}

// "Outside low..high" with a low bound above 0: a plain signed test, negatives included.
void ResetIfOutside(int& v, int low, int high, int replacement) {
    if (v < low || v > high) v = replacement;
}

void ApplyCorrections(Settings& s, bool haveViewMode, bool showThumbnails) {
    if (!haveViewMode) s.ViewMode = showThumbnails ? 2 : 0;
    ResetIfAbove(s.ViewMode, 2, 0);
    ResetIfAbove(s.StartFolderMode, 1, 0);
    for (int& width : s.Column) width = std::clamp(width, 20, 2000);

    ResetIfOutside(s.ConvQuality, 1, 100, 88);
    ResetIfAbove(s.ConvSubsampling, 2, 2);
    ResetIfAbove(s.ConvPngFilter, 6, 0);
    ResetIfAbove(s.ConvOverwrite, 1, 0);

    ResetIfAbove(s.RenameStartAt, 999999, 1);
    ResetIfAbove(s.RenameCase, 3, 0);

    ResetIfOutside(s.EditorThickness, 1, 128, 3);
    ResetIfOutside(s.EditorIntensity, 2, 250, 12);
    ResetIfAbove(s.EditorFeather, 200, 0);
    ResetIfAbove(s.EditorAlignH, 2, 0);
    ResetIfAbove(s.EditorAlignV, 2, 0);
    ResetIfOutside(s.EditorFrameThickness, 1, 200, 12);
    ResetIfAbove(s.EditorFrameMargin, 2000, 20);
    ResetIfAbove(s.EditorFrameOpacity, 90, 0);
    ResetIfAbove(s.EditorPanButton, 2, 1);

    ResetIfOutside(s.PrintDpi, 50, 4800, 300);
    ResetIfAbove(s.PrintScaleMode, 3, 0);
    ResetIfOutside(s.PrintScalePercent, 1, 400, 100);
    ResetIfAbove(s.PrintAlignH, 2, 1);
    ResetIfAbove(s.PrintAlignV, 2, 1);

    // The layout sizes come last, after everything else is settled.
    s.ThumbSize = std::clamp(s.ThumbSize, 64, 320);
    s.TreeWidth = std::max(s.TreeWidth, 80);
    s.PreviewWidth = std::max(s.PreviewWidth, 120);
}

}  // namespace

void Settings::Load(const wchar_t* keyPath) {
    ScopedRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return;

    ForEachValue(*this, Reader{key.get()});

    // Older versions had only a thumbnails switch; it decides the view until ViewMode exists.
    DWORD dummy = 0;
    const bool haveViewMode = ReadDword(key.get(), L"ViewMode", dummy);
    DWORD showThumbnails = 0;
    ReadDword(key.get(), L"ShowThumbnails", showThumbnails);
    ApplyCorrections(*this, haveViewMode, showThumbnails != 0);
}

void Settings::Save(const wchar_t* keyPath) const {
    ScopedRegKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key.put(),
                        nullptr) != ERROR_SUCCESS)
        return;
    ForEachValue(*this, Writer{key.get()});
}

Settings& GetSettings() {
    // Built with the defaults on first use; C++ makes this initialisation thread-safe.
    static Settings settings;
    return settings;
}
