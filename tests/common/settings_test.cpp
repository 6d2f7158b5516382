// The settings store against the real registry of the test user: raw values written with the
// registry API, read back through Settings::Load, and Save's output inspected value by value.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/settings.h"

namespace {

// One registry value exactly as written: name, type code and raw bytes, with no conversion.
struct RawValue {
    std::wstring name;
    DWORD type;
    std::vector<BYTE> data;
};

// Four bytes in host order, which is the little-endian layout that REG_DWORD expects on Windows.
RawValue Dword(const wchar_t* name, DWORD value) {
    std::vector<BYTE> data(sizeof(value));
    std::memcpy(data.data(), &value, sizeof(value));
    return {name, REG_DWORD, data};
}

// The wide characters of text exactly as given (no terminator unless it is in the text), cut or
// padded to byteCount bytes when one is given.
RawValue Text(const wchar_t* name, DWORD type, const std::wstring& text, size_t byteCount = SIZE_MAX) {
    std::vector<BYTE> data(text.size() * sizeof(wchar_t));
    // The copy is skipped for empty text, so no pointer from an empty string is used.
    if (!data.empty()) std::memcpy(data.data(), text.data(), data.size());
    // Truncates or zero-pads: for example L"abcd" is 8 bytes, and 7 leaves three characters plus
    // half of the fourth.
    if (byteCount != SIZE_MAX) data.resize(byteCount, 0);
    return {name, type, data};
}

RawValue Sz(const wchar_t* name, const std::wstring& text) {
    // One NUL is appended so the data includes its terminator; L"" becomes two zero bytes.
    return Text(name, REG_SZ, text + std::wstring(1, L'\0'));
}

// A private key per test process, so that parallel runs and the real settings stay apart.
class SettingsKey : public ::testing::Test {
protected:
    // The process id in the name keeps concurrent test processes on separate keys.
    const std::wstring path = L"Software\\ZAV\\GlimraTest-" + std::to_wstring(GetCurrentProcessId());

    // Each test starts with the key absent and leaves none behind.
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str()); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str()); }

    // Deletes the whole key and writes exactly the given values, so nothing carries over between
    // cases.
    void Recreate(const std::vector<RawValue>& values) {
        RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        for (const RawValue& v : values) {
            // Empty data is passed as nullptr with size zero. EXPECT rather than ASSERT lets the
            // remaining values still be written after a failure.
            EXPECT_EQ(RegSetValueExW(key, v.name.c_str(), 0, v.type, v.data.empty() ? nullptr : v.data.data(),
                                     static_cast<DWORD>(v.data.size())),
                      ERROR_SUCCESS)
                << "writing " << testing::PrintToString(v.name);
        }
        RegCloseKey(key);
    }

    // Loads into a default-constructed record, so any value missing or rejected shows up as that
    // field's default.
    Settings LoadFrom(const std::vector<RawValue>& values) {
        Recreate(values);
        Settings s;
        s.Load(path.c_str());
        return s;
    }

    // name → (type, bytes) of every value now under the key.
    std::map<std::wstring, std::pair<DWORD, std::vector<BYTE>>> ReadAll() {
        // Enumerates by index until RegEnumValueW fails. Names must fit 255 characters and data
        // 4096 bytes; a longer value fails with ERROR_MORE_DATA and ends the listing.
        std::map<std::wstring, std::pair<DWORD, std::vector<BYTE>>> all;
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return all;
        for (DWORD i = 0;; ++i) {
            wchar_t name[256];
            DWORD nameLen = 256;
            BYTE data[4096];
            DWORD dataLen = sizeof(data);
            DWORD type = 0;
            if (RegEnumValueW(key, i, name, &nameLen, nullptr, &type, data, &dataLen) != ERROR_SUCCESS) break;
            // nameLen comes back as the name's length without its terminator, so it builds the key
            // exactly.
            all[std::wstring(name, nameLen)] = {type, std::vector<BYTE>(data, data + dataLen)};
        }
        RegCloseKey(key);
        return all;
    }
};

// Every value in the record's order with its registry type; ShowThumbnails is never written.
const std::vector<std::pair<std::wstring, DWORD>>& ExpectedValues() {
    // Built once and kept. Test 673 compares the count of stored values with this list, so Save
    // may write nothing beyond these names.
    static const std::vector<std::pair<std::wstring, DWORD>> values = [] {
        std::vector<std::pair<std::wstring, DWORD>> v;
        for (const wchar_t* n :
             {L"EnlargeSmall", L"ShrinkLarge", L"HighQuality", L"ViewMode", L"ThumbSize", L"VideoThumbnails",
              L"LoopNavigation", L"PreloadNeighbors", L"ShowHiddenFiles", L"BgColor", L"ViewerWindowed", L"ViewX",
              L"ViewY", L"ViewW", L"ViewH", L"ViewMax", L"JsonFormat", L"JsonWordWrap", L"TreeWidth",
              L"PreviewWidth", L"WinX", L"WinY", L"WinW", L"WinH", L"WinMax", L"SortColumn", L"SortAsc",
              L"StartFolderMode", L"Column0", L"Column1", L"Column2", L"Column3", L"ColumnsCustom", L"ConvFormat",
              L"ConvQuality", L"ConvSubsampling", L"ConvKeepMetadata", L"ConvInterlaced", L"ConvPngFilter",
              L"ConvSameFolder", L"ConvDeleteOriginals", L"ConvOverwrite", L"RenameUsePattern", L"RenameStartAt",
              L"RenameCase", L"EditorColor", L"EditorFillColor", L"EditorThickness", L"EditorIntensity",
              L"EditorFeather", L"EditorFilled", L"EditorEllipseArea", L"EditorTextBox", L"EditorAlignH",
              L"EditorAlignV", L"EditorFrameColor", L"EditorFrameThickness", L"EditorFrameMargin",
              L"EditorFrameOpacity", L"EditorPanButton", L"EditorResetTool", L"PrintDpi", L"PrintLandscape",
              L"PrintScaleMode", L"PrintScalePercent", L"PrintAlignH", L"PrintAlignV", L"PrintMarginLeft",
              L"PrintMarginTop", L"PrintMarginRight", L"PrintMarginBottom"})
            v.emplace_back(n, REG_DWORD);
        for (const wchar_t* n : {L"StartFolder", L"ConvOutputFolder", L"ConvSuffix", L"RenamePattern", L"RenameFind",
                                 L"RenameReplace", L"LastFolder", L"PrintPrinter"})
            v.emplace_back(n, REG_SZ);
        return v;
    }();
    return values;
}

// A record in which every field differs from its default and survives the read-time checks.
Settings NonDefaultSettings() {
    // Each value sits inside the range Load accepts, often at its edge, so a round trip must
    // return it unchanged. For example Column[0]=21 and Column[1]=1999 are just inside 20..2000,
    // and RenameStartAt 999999 is the largest kept.
    Settings s;
    s.EnlargeSmall = true;
    s.ShrinkLarge = false;
    s.HighQuality = false;
    s.ViewMode = 1;
    s.ThumbSize = 256;
    s.VideoThumbnails = false;
    s.LoopNavigation = true;
    s.PreloadNeighbors = false;
    s.ShowHiddenFiles = true;
    s.BgColor = 0x00203040;
    s.ViewerWindowed = true;
    s.ViewX = -120;
    s.ViewY = 35;
    s.ViewW = 900;
    s.ViewH = 600;
    s.ViewMax = false;
    s.JsonFormat = false;
    s.JsonWordWrap = false;
    s.TreeWidth = 300;
    s.PreviewWidth = 500;
    s.WinX = 10;
    s.WinY = -20;
    s.WinW = 1000;
    s.WinH = 700;
    s.WinMax = true;
    s.SortColumn = 3;
    s.SortAsc = false;
    s.StartFolderMode = 1;
    s.StartFolder = L"C:\\Фото\\2024";
    s.Column[0] = 21;
    s.Column[1] = 1999;
    s.Column[2] = 300;
    s.Column[3] = 400;
    s.ColumnsCustom = true;
    s.ConvFormat = 2;
    s.ConvQuality = 75;
    s.ConvSubsampling = 1;
    s.ConvKeepMetadata = false;
    s.ConvInterlaced = true;
    s.ConvPngFilter = 6;
    s.ConvSameFolder = false;
    s.ConvOutputFolder = L"D:\\out";
    s.ConvSuffix = L"_small";
    s.ConvDeleteOriginals = true;
    s.ConvOverwrite = 1;
    s.RenameUsePattern = false;
    s.RenamePattern = L"Отпуск_##";
    s.RenameStartAt = 999999;
    s.RenameCase = 3;
    s.RenameFind = L"IMG";
    s.RenameReplace = L"Кадр";
    s.LastFolder = L"C:\\users";
    s.EditorColor = 0x00112233;
    s.EditorFillColor = 0x00445566;
    s.EditorThickness = 64;
    s.EditorIntensity = 2;
    s.EditorFeather = 200;
    s.EditorFilled = true;
    s.EditorEllipseArea = true;
    s.EditorTextBox = false;
    s.EditorAlignH = 2;
    s.EditorAlignV = 1;
    s.EditorFrameColor = 0x00778899;
    s.EditorFrameThickness = 200;
    s.EditorFrameMargin = 2000;
    s.EditorFrameOpacity = 90;
    s.EditorPanButton = 2;
    s.EditorResetTool = false;
    s.PrintPrinter = L"Office printer";
    s.PrintDpi = 600;
    s.PrintLandscape = true;
    s.PrintScaleMode = 3;
    s.PrintScalePercent = 400;
    s.PrintAlignH = 0;
    s.PrintAlignV = 2;
    // Saved as 125 tenths of a millimetre; -2.5 becomes -25, stored as a DWORD.
    s.PrintMarginLeft = 12.5;  // exact in binary, so tenths survive the trip unchanged
    s.PrintMarginTop = 0.0;
    s.PrintMarginRight = 25.0;
    s.PrintMarginBottom = -2.5;
    return s;
}

using IntField = int (*)(const Settings&);
// A captureless lambda converts to the IntField function pointer. static_cast<int> lets bool and
// other integer fields be compared with one int expectation.
#define FIELD(expr) [](const Settings& s) { return static_cast<int>(s.expr); }

struct IntCase {
    const char* label;
    std::vector<RawValue> values;
    IntField field;
    int expected;
};

}  // namespace

// Assumes nothing in this test process has loaded into or changed the shared record.
TEST(Settings, ProcessRecordIsOneObjectWithDefaults) {
    Settings& a = GetSettings();
    Settings& b = GetSettings();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(a, Settings{});
}

TEST(Settings, DefaultsOfAFreshRecord) {
    const Settings s;
    EXPECT_FALSE(s.EnlargeSmall);
    EXPECT_TRUE(s.ShrinkLarge);
    // 0x80000000 read as int is INT_MIN.
    EXPECT_EQ(s.ViewX, static_cast<int>(0x80000000u));
    EXPECT_EQ(s.WinY, CW_USEDEFAULT);
    EXPECT_EQ(s.RenamePattern, L"Фото_###");
    EXPECT_EQ(s.Column[0], 280);
    EXPECT_EQ(s.Column[3], 170);
    EXPECT_EQ(s.EditorColor, 0x0000FF);
    EXPECT_EQ(s.PrintMarginBottom, 10.0);
}

TEST_F(SettingsKey, MissingKeyLeavesTheRecordAlone) {
    Settings s = NonDefaultSettings();
    // Load on an absent key must not reset fields to defaults.
    s.Load(path.c_str());  // SetUp removed the key
    EXPECT_EQ(s, NonDefaultSettings());
}

TEST_F(SettingsKey, EmptyKeyGivesDefaults) {
    const Settings s = LoadFrom({});
    EXPECT_EQ(s, Settings{});
    EXPECT_EQ(s.RenamePattern, L"Фото_###");
    EXPECT_EQ(s.ViewMode, 0);
}

TEST_F(SettingsKey, IntegerValuesAndTheirCorrections) {
    // The bits of -1. Load reads them as a signed int, so ThumbSize -1 clamps to the bottom (64),
    // not to 320.
    const DWORD minus1 = 0xFFFFFFFFu;
    const std::vector<IntCase> cases = {
        {"ThumbSize 1000 clamps", {Dword(L"ThumbSize", 1000)}, FIELD(ThumbSize), 320},
        {"ThumbSize 10 clamps", {Dword(L"ThumbSize", 10)}, FIELD(ThumbSize), 64},
        {"ThumbSize -1 clamps signed", {Dword(L"ThumbSize", minus1)}, FIELD(ThumbSize), 64},
        {"ThumbSize 200 stays", {Dword(L"ThumbSize", 200)}, FIELD(ThumbSize), 200},
        {"TreeWidth at least 80", {Dword(L"TreeWidth", 10)}, FIELD(TreeWidth), 80},
        {"TreeWidth -1 at least 80", {Dword(L"TreeWidth", minus1)}, FIELD(TreeWidth), 80},
        {"TreeWidth large stays", {Dword(L"TreeWidth", 5000)}, FIELD(TreeWidth), 5000},
        {"PreviewWidth at least 120", {Dword(L"PreviewWidth", 50)}, FIELD(PreviewWidth), 120},
        {"PreviewWidth 121 stays", {Dword(L"PreviewWidth", 121)}, FIELD(PreviewWidth), 121},
        {"ViewMode 2 stays", {Dword(L"ViewMode", 2)}, FIELD(ViewMode), 2},
        {"ViewMode 3", {Dword(L"ViewMode", 3)}, FIELD(ViewMode), 0},
        {"ViewMode -1", {Dword(L"ViewMode", minus1)}, FIELD(ViewMode), 0},
        {"ViewMode from ShowThumbnails 1", {Dword(L"ShowThumbnails", 1)}, FIELD(ViewMode), 2},
        {"ViewMode from ShowThumbnails 7", {Dword(L"ShowThumbnails", 7)}, FIELD(ViewMode), 2},
        {"ViewMode from ShowThumbnails 0", {Dword(L"ShowThumbnails", 0)}, FIELD(ViewMode), 0},
        {"ViewMode present wins", {Dword(L"ViewMode", 1), Dword(L"ShowThumbnails", 1)}, FIELD(ViewMode), 1},
        {"ViewMode 0 present wins", {Dword(L"ViewMode", 0), Dword(L"ShowThumbnails", 1)}, FIELD(ViewMode), 0},
        {"ShowThumbnails of wrong type", {Sz(L"ShowThumbnails", L"1")}, FIELD(ViewMode), 0},
        {"StartFolderMode 1 stays", {Dword(L"StartFolderMode", 1)}, FIELD(StartFolderMode), 1},
        {"StartFolderMode 2", {Dword(L"StartFolderMode", 2)}, FIELD(StartFolderMode), 0},
        {"StartFolderMode -1", {Dword(L"StartFolderMode", minus1)}, FIELD(StartFolderMode), 0},
        {"Column0 10 clamps", {Dword(L"Column0", 10)}, FIELD(Column[0]), 20},
        {"Column1 5000 clamps", {Dword(L"Column1", 5000)}, FIELD(Column[1]), 2000},
        {"Column2 -7 clamps", {Dword(L"Column2", static_cast<DWORD>(-7))}, FIELD(Column[2]), 20},
        {"Column3 333 stays", {Dword(L"Column3", 333)}, FIELD(Column[3]), 333},
        {"ConvFormat is not checked", {Dword(L"ConvFormat", minus1)}, FIELD(ConvFormat), -1},
        {"ConvQuality 0", {Dword(L"ConvQuality", 0)}, FIELD(ConvQuality), 88},
        {"ConvQuality 1 stays", {Dword(L"ConvQuality", 1)}, FIELD(ConvQuality), 1},
        {"ConvQuality 100 stays", {Dword(L"ConvQuality", 100)}, FIELD(ConvQuality), 100},
        {"ConvQuality 101", {Dword(L"ConvQuality", 101)}, FIELD(ConvQuality), 88},
        {"ConvQuality -1", {Dword(L"ConvQuality", minus1)}, FIELD(ConvQuality), 88},
        {"ConvSubsampling 3", {Dword(L"ConvSubsampling", 3)}, FIELD(ConvSubsampling), 2},
        {"ConvSubsampling 0 stays", {Dword(L"ConvSubsampling", 0)}, FIELD(ConvSubsampling), 0},
        {"ConvPngFilter 6 stays", {Dword(L"ConvPngFilter", 6)}, FIELD(ConvPngFilter), 6},
        {"ConvPngFilter 7", {Dword(L"ConvPngFilter", 7)}, FIELD(ConvPngFilter), 0},
        {"ConvOverwrite 1 stays", {Dword(L"ConvOverwrite", 1)}, FIELD(ConvOverwrite), 1},
        {"ConvOverwrite 2", {Dword(L"ConvOverwrite", 2)}, FIELD(ConvOverwrite), 0},
        {"ConvOverwrite -1", {Dword(L"ConvOverwrite", minus1)}, FIELD(ConvOverwrite), 0},
        {"RenameStartAt -1", {Dword(L"RenameStartAt", minus1)}, FIELD(RenameStartAt), 1},
        {"RenameStartAt 999999 stays", {Dword(L"RenameStartAt", 999999)}, FIELD(RenameStartAt), 999999},
        {"RenameStartAt 1000000", {Dword(L"RenameStartAt", 1000000)}, FIELD(RenameStartAt), 1},
        {"RenameStartAt 0 stays", {Dword(L"RenameStartAt", 0)}, FIELD(RenameStartAt), 0},
        {"RenameCase 3 stays", {Dword(L"RenameCase", 3)}, FIELD(RenameCase), 3},
        {"RenameCase 4", {Dword(L"RenameCase", 4)}, FIELD(RenameCase), 0},
        {"EditorThickness 0", {Dword(L"EditorThickness", 0)}, FIELD(EditorThickness), 3},
        {"EditorThickness 128 stays", {Dword(L"EditorThickness", 128)}, FIELD(EditorThickness), 128},
        {"EditorThickness 129", {Dword(L"EditorThickness", 129)}, FIELD(EditorThickness), 3},
        {"EditorIntensity 1", {Dword(L"EditorIntensity", 1)}, FIELD(EditorIntensity), 12},
        {"EditorIntensity 250 stays", {Dword(L"EditorIntensity", 250)}, FIELD(EditorIntensity), 250},
        {"EditorIntensity 251", {Dword(L"EditorIntensity", 251)}, FIELD(EditorIntensity), 12},
        {"EditorFeather 200 stays", {Dword(L"EditorFeather", 200)}, FIELD(EditorFeather), 200},
        {"EditorFeather 201", {Dword(L"EditorFeather", 201)}, FIELD(EditorFeather), 0},
        {"EditorAlignH 3", {Dword(L"EditorAlignH", 3)}, FIELD(EditorAlignH), 0},
        {"EditorAlignV -1", {Dword(L"EditorAlignV", minus1)}, FIELD(EditorAlignV), 0},
        {"EditorFrameThickness 0", {Dword(L"EditorFrameThickness", 0)}, FIELD(EditorFrameThickness), 12},
        {"EditorFrameThickness 201", {Dword(L"EditorFrameThickness", 201)}, FIELD(EditorFrameThickness), 12},
        {"EditorFrameMargin 2000 stays", {Dword(L"EditorFrameMargin", 2000)}, FIELD(EditorFrameMargin), 2000},
        {"EditorFrameMargin 2001", {Dword(L"EditorFrameMargin", 2001)}, FIELD(EditorFrameMargin), 20},
        {"EditorFrameOpacity 90 stays", {Dword(L"EditorFrameOpacity", 90)}, FIELD(EditorFrameOpacity), 90},
        {"EditorFrameOpacity 91", {Dword(L"EditorFrameOpacity", 91)}, FIELD(EditorFrameOpacity), 0},
        {"EditorPanButton 0 stays", {Dword(L"EditorPanButton", 0)}, FIELD(EditorPanButton), 0},
        {"EditorPanButton 3", {Dword(L"EditorPanButton", 3)}, FIELD(EditorPanButton), 1},
        {"PrintDpi 4800 stays", {Dword(L"PrintDpi", 4800)}, FIELD(PrintDpi), 4800},
        {"PrintDpi 4801", {Dword(L"PrintDpi", 4801)}, FIELD(PrintDpi), 300},
        {"PrintDpi 49", {Dword(L"PrintDpi", 49)}, FIELD(PrintDpi), 300},
        {"PrintDpi 50 stays", {Dword(L"PrintDpi", 50)}, FIELD(PrintDpi), 50},
        {"PrintScaleMode 4", {Dword(L"PrintScaleMode", 4)}, FIELD(PrintScaleMode), 0},
        {"PrintScalePercent 0", {Dword(L"PrintScalePercent", 0)}, FIELD(PrintScalePercent), 100},
        {"PrintScalePercent 400 stays", {Dword(L"PrintScalePercent", 400)}, FIELD(PrintScalePercent), 400},
        {"PrintScalePercent 401", {Dword(L"PrintScalePercent", 401)}, FIELD(PrintScalePercent), 100},
        {"PrintAlignH 3", {Dword(L"PrintAlignH", 3)}, FIELD(PrintAlignH), 1},
        {"PrintAlignV -1", {Dword(L"PrintAlignV", minus1)}, FIELD(PrintAlignV), 1},
        {"BgColor as stored", {Dword(L"BgColor", 0x00123456)}, FIELD(BgColor), 0x00123456},
        {"ViewX negative as stored", {Dword(L"ViewX", static_cast<DWORD>(-100))}, FIELD(ViewX), -100},
        {"bool from 5", {Dword(L"EnlargeSmall", 5)}, FIELD(EnlargeSmall), 1},
        {"bool from 0", {Dword(L"ShrinkLarge", 0)}, FIELD(ShrinkLarge), 0},
        // A value of another type is as good as missing.
        {"DWORD as REG_SZ", {Sz(L"ThumbSize", L"200")}, FIELD(ThumbSize), 128},
        {"DWORD as REG_BINARY", {{L"ThumbSize", REG_BINARY, {200, 0, 0, 0}}}, FIELD(ThumbSize), 128},
        {"DWORD as REG_QWORD", {{L"ThumbSize", REG_QWORD, {200, 0, 0, 0, 0, 0, 0, 0}}}, FIELD(ThumbSize), 128},
        {"REG_DWORD of two bytes", {{L"ThumbSize", REG_DWORD, {200, 0}}}, FIELD(ThumbSize), 128},
        {"bool as REG_BINARY", {{L"EnlargeSmall", REG_BINARY, {1, 0, 0, 0}}}, FIELD(EnlargeSmall), 0},
        {"ViewMode as REG_SZ counts as missing", {Sz(L"ViewMode", L"1"), Dword(L"ShowThumbnails", 1)},
         FIELD(ViewMode), 2},
    };
    // Each case rebuilds the key from scratch, and SCOPED_TRACE names the failing label.
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.label);
        const Settings s = LoadFrom(c.values);
        EXPECT_EQ(c.field(s), c.expected);
    }
}

TEST_F(SettingsKey, StringValues) {
    // The default RenamePattern; every case that is rejected must leave this.
    const std::wstring def = L"Фото_###";
    struct Case {
        const char* label;
        RawValue value;
        std::wstring expected;
    };
    // Only REG_SZ is accepted. Zero bytes keep the default while two NUL bytes give an empty
    // string. The byte count is halved downward (7 → 3 chars, 3 → 1), text stops at the first NUL,
    // and no terminator is required.
    const std::vector<Case> cases = {
        {"empty string of two bytes", Sz(L"RenamePattern", L""), L""},
        {"zero bytes keep the default", Text(L"RenamePattern", REG_SZ, L""), def},
        {"one byte keeps the default", Text(L"RenamePattern", REG_SZ, L"A", 1), def},
        {"REG_EXPAND_SZ keeps the default", Text(L"RenamePattern", REG_EXPAND_SZ, std::wstring(L"X_#\0", 4)), def},
        {"REG_MULTI_SZ keeps the default", Text(L"RenamePattern", REG_MULTI_SZ, std::wstring(L"X\0\0", 3)), def},
        {"DWORD keeps the default", Dword(L"RenamePattern", 7), def},
        {"ordinary", Sz(L"RenamePattern", L"Снимок_##"), L"Снимок_##"},
        {"no terminator stored", Text(L"RenamePattern", REG_SZ, L"abc"), L"abc"},
        {"cut at the first NUL", Text(L"RenamePattern", REG_SZ, std::wstring(L"ab\0cd\0", 6)), L"ab"},
        {"odd size drops the half character", Text(L"RenamePattern", REG_SZ, L"abcd", 7), L"abc"},
        {"three bytes give one character", Text(L"RenamePattern", REG_SZ, L"Zx", 3), L"Z"},
        {"two bytes without NUL", Text(L"RenamePattern", REG_SZ, L"Q"), L"Q"},
        {"another string field", Sz(L"StartFolder", L"C:\\Фото"), L"C:\\Фото"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Settings s = LoadFrom({c.value});
        // The StartFolder case also checks that RenamePattern kept its default, so one value does
        // not spill into another field.
        if (c.value.name == L"StartFolder") {
            EXPECT_EQ(s.StartFolder, c.expected);
            EXPECT_EQ(s.RenamePattern, def);
        } else {
            EXPECT_EQ(s.RenamePattern, c.expected);
        }
    }

    // A long path (well past MAX_PATH) comes back whole.
    const std::wstring longText(4000, L'ж');
    // 4000 characters plus the terminator is 8002 bytes of data.
    EXPECT_EQ(LoadFrom({Sz(L"LastFolder", longText)}).LastFolder, longText);
}

TEST_F(SettingsKey, MarginsAreTenthsOfMillimetres) {
    // Margins are REG_DWORD tenths: 125 → 12.5 mm. A REG_SZ value counts as missing, so the field
    // keeps its 10.0 default.
    const Settings s = LoadFrom({Dword(L"PrintMarginLeft", 125), Dword(L"PrintMarginTop", 0),
                                 Sz(L"PrintMarginBottom", L"50")});
    EXPECT_DOUBLE_EQ(s.PrintMarginLeft, 12.5);
    EXPECT_DOUBLE_EQ(s.PrintMarginTop, 0.0);
    EXPECT_DOUBLE_EQ(s.PrintMarginRight, 10.0);   // missing
    EXPECT_DOUBLE_EQ(s.PrintMarginBottom, 10.0);  // wrong type

    Settings out;
    // 12.55 × 10 truncates to 125, 0.09 gives 0.9 and then 0, and 1e300 is clamped to 0x7FFFFFFF.
    out.PrintMarginLeft = 12.55;  // truncated, not rounded
    out.PrintMarginTop = 7.0;
    out.PrintMarginRight = 0.09;
    out.PrintMarginBottom = 1e300;  // absurd, but must still store a number
    // The key is removed first, so Save must create it and ReadAll sees only Save's output.
    RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
    out.Save(path.c_str());
    auto all = ReadAll();
    auto dword = [&](const wchar_t* name) {
        // operator[] inserts an empty entry for a name that was not written, giving type 0
        // (failing the type check) and a result of 0.
        const auto& v = all[name];
        EXPECT_EQ(v.first, static_cast<DWORD>(REG_DWORD)) << testing::PrintToString(std::wstring(name));
        DWORD d = 0;
        if (v.second.size() == 4) std::memcpy(&d, v.second.data(), 4);
        return d;
    };
    EXPECT_EQ(dword(L"PrintMarginLeft"), 125u);
    EXPECT_EQ(dword(L"PrintMarginTop"), 70u);
    EXPECT_EQ(dword(L"PrintMarginRight"), 0u);
    EXPECT_EQ(dword(L"PrintMarginBottom"), 0x7FFFFFFFu);
}

TEST_F(SettingsKey, SaveWritesEveryValueWithItsTypeAndLoadReadsItBack) {
    const Settings original = NonDefaultSettings();
    original.Save(path.c_str());

    auto all = ReadAll();
    // Equal counts mean Save wrote no extra values; together with the loop, every expected name
    // exists with its type.
    EXPECT_EQ(all.size(), ExpectedValues().size());
    for (const auto& [name, type] : ExpectedValues()) {
        SCOPED_TRACE(testing::PrintToString(name));
        auto it = all.find(name);
        ASSERT_NE(it, all.end());
        EXPECT_EQ(it->second.first, type);
        if (type == REG_DWORD) {
            EXPECT_EQ(it->second.second.size(), 4u);
        }
    }
    // ShowThumbnails is only read, never written.
    EXPECT_EQ(all.count(L"ShowThumbnails"), 0u);

    // Strings are stored with their terminating NUL; bools as 0 or 1.
    const auto& pattern = all[L"RenamePattern"].second;
    const std::wstring stored = L"Отпуск_##";
    // (9 characters + NUL) × 2 bytes = 20 bytes.
    ASSERT_EQ(pattern.size(), (stored.size() + 1) * sizeof(wchar_t));
    EXPECT_EQ(std::memcmp(pattern.data(), stored.c_str(), pattern.size()), 0);
    EXPECT_EQ(all[L"EnlargeSmall"].second, (std::vector<BYTE>{1, 0, 0, 0}));
    EXPECT_EQ(all[L"ShrinkLarge"].second, (std::vector<BYTE>{0, 0, 0, 0}));
    // -120 in two's complement is 0xFFFFFF88, stored low byte first.
    EXPECT_EQ(all[L"ViewX"].second, (std::vector<BYTE>{0x88, 0xFF, 0xFF, 0xFF}));  // -120

    Settings loaded;
    loaded.Load(path.c_str());
    EXPECT_EQ(loaded, original);

    // The defaults themselves survive a round trip too, empty strings included.
    const Settings defaults;
    // Saving the defaults writes every value, so loading them over a non-default record must
    // overwrite each field.
    defaults.Save(path.c_str());
    Settings again = NonDefaultSettings();
    again.Load(path.c_str());
    EXPECT_EQ(again, defaults);
}

TEST_F(SettingsKey, SaveLeavesAnOldShowThumbnailsValueAlone) {
    // On its own, this old value would give ViewMode 2 on load.
    Recreate({Dword(L"ShowThumbnails", 1)});
    Settings s;
    s.ViewMode = 1;
    // Save writes ViewMode but does not delete the old ShowThumbnails value.
    s.Save(path.c_str());
    auto all = ReadAll();
    ASSERT_EQ(all.count(L"ShowThumbnails"), 1u);
    EXPECT_EQ(all[L"ShowThumbnails"].second, (std::vector<BYTE>{1, 0, 0, 0}));
    Settings loaded;
    loaded.Load(path.c_str());
    EXPECT_EQ(loaded.ViewMode, 1);  // the written ViewMode now wins over the old switch
}

// The programs use the default key; the user's own values there are put back afterwards.
TEST(SettingsDefaultKey, RoundTripThroughTheRealKey) {
    const std::wstring backup = L"Software\\ZAV\\GlimraTestBackup-" + std::to_wstring(GetCurrentProcessId());
    // The destructor runs on every exit, including an early return from a failed ASSERT. It
    // deletes what the test wrote, copies the backup back only if the real key existed, and then
    // removes the backup.
    struct Restore {
        std::wstring backup;
        bool existed = false;
        ~Restore() {
            RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
            if (!existed) return;
            HKEY from = nullptr, to = nullptr;
            if (RegOpenKeyExW(HKEY_CURRENT_USER, backup.c_str(), 0, KEY_READ, &from) == ERROR_SUCCESS) {
                if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &to,
                                    nullptr) == ERROR_SUCCESS) {
                    RegCopyTreeW(from, nullptr, to);
                    RegCloseKey(to);
                }
                RegCloseKey(from);
            }
            RegDeleteTreeW(HKEY_CURRENT_USER, backup.c_str());
        }
    } restore{backup};

    HKEY existing = nullptr;
    // The user's key is copied aside before it is deleted at 758.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &existing) == ERROR_SUCCESS) {
        HKEY copy = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, backup.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &copy,
                                  nullptr),
                  ERROR_SUCCESS);
        // Both handles are closed before the ASSERT, so a failed copy does not leak them; existed
        // is set only after the copy succeeded.
        const LONG copied = RegCopyTreeW(existing, nullptr, copy);
        RegCloseKey(copy);
        RegCloseKey(existing);
        ASSERT_EQ(copied, ERROR_SUCCESS);
        restore.existed = true;
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);

    const Settings original = NonDefaultSettings();
    // Save() and Load() without arguments use kSettingsKey.
    original.Save();
    Settings loaded;
    loaded.Load();
    EXPECT_EQ(loaded, original);

    HKEY key = nullptr;
    // The literal path is opened to check that the no-argument Save wrote under it; finding
    // ThumbSize 256 there, after the key was deleted, shows that it did.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\ZAV\\Glimra", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD thumb = 0, size = sizeof(thumb), type = 0;
    EXPECT_EQ(RegQueryValueExW(key, L"ThumbSize", nullptr, &type, reinterpret_cast<BYTE*>(&thumb), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(thumb, 256u);
    RegCloseKey(key);
}
