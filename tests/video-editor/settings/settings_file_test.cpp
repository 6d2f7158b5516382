// settings.json on disk: where it lives, the file the defaults make byte for byte, what loading
// takes from a file (clamps, defaults, refusals) and the safe replacement of the old file.
#include "video-editor/settings/settings_file.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "common/handles.h"
#include "tests/support/child_run.h"
#include "tests/support/test_paths.h"

namespace {

// Converts in two calls, the first measuring the UTF-8 byte count and the second filling a string
// of that size; used only to make failure messages readable.
std::string Utf8(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// 32767 characters is the largest environment value. GetEnvironmentVariableW returns the length
// without the terminator when the value fits, the size needed when it does not, and 0 when the
// variable is unset. So an unset, empty or oversized variable all give an empty string.
std::wstring Environment(const wchar_t* name) {
    wchar_t buffer[32767];
    const DWORD n = GetEnvironmentVariableW(name, buffer, 32767);
    return n > 0 && n < 32767 ? std::wstring(buffer, n) : std::wstring();
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
    // CREATE_ALWAYS replaces any existing file, so the file holds exactly these bytes; success
    // needs every byte written.
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD wrote = 0;
    return file && WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) &&
           wrote == bytes.size();
}

// Reads until ReadFile reports zero bytes at end of file; a file that cannot be opened reads as
// empty.
std::string ReadBytes(const std::wstring& path) {
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    std::string bytes;
    if (!file) return bytes;
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(file.get(), chunk, sizeof(chunk), &got, nullptr) && got > 0) bytes.append(chunk, got);
    return bytes;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// APPDATA pointed at a folder for the life of the object.
class AppDataAt {
public:
    // Keeps the previous APPDATA and restores it on destruction; an empty saved value removes the
    // variable instead, since a null value deletes it.
    explicit AppDataAt(const std::wstring& folder) : saved_(Environment(L"APPDATA")) {
        SetEnvironmentVariableW(L"APPDATA", folder.c_str());
    }
    ~AppDataAt() { SetEnvironmentVariableW(L"APPDATA", saved_.empty() ? nullptr : saved_.c_str()); }

private:
    std::wstring saved_;
};

// What the settings look like as the file would keep them, plus the angle itself.
std::string Persisted(const EditSettings& s) {
    // The file keeps the caption angle as a whole number (-12.5 is written as -13) and has no key
    // for the logo's load counter, so both are appended to compare them exactly.
    return BuildSettingsObject(s).serialise() + "\nangle=" + std::to_string(s.captionAngle) +
           "\nlogoLoaded=" + std::to_string(s.logo.loadCounter);
}

// The exact bytes the defaults produce: two-space indents, LF line ends, no final newline and 33
// keys in this order; the aspect value is UTF-8 text.
const char kDefaultsFile[] =
    "{\n"
    "  \"crop_enabled\": false,\n"
    "  \"aspect\": \"\xD0\xA1\xD0\xB2\xD0\xBE\xD0\xB1\xD0\xBE\xD0\xB4\xD0\xBD\xD0\xBE\",\n"
    "  \"border_enabled\": false,\n"
    "  \"border_color\": \"#ffffff\",\n"
    "  \"border_thickness\": 5,\n"
    "  \"border_offset\": 20,\n"
    "  \"blur_enabled\": false,\n"
    "  \"blur_shape\": \"ellipse\",\n"
    "  \"blur_pct\": 50,\n"
    "  \"blur_feather\": 0,\n"
    "  \"grayscale\": false,\n"
    "  \"audio_off\": false,\n"
    "  \"brightness\": 0,\n"
    "  \"contrast\": 0,\n"
    "  \"text_enabled\": false,\n"
    "  \"text\": \"Sample\",\n"
    "  \"text_font_family\": \"Arial\",\n"
    "  \"text_font_size\": 48,\n"
    "  \"text_angle\": 0,\n"
    "  \"text_color\": \"#ffffff\",\n"
    "  \"text_bg_enabled\": true,\n"
    "  \"text_bg_color\": \"#000000\",\n"
    "  \"text_bg_opacity\": 50,\n"
    "  \"wm_enabled\": false,\n"
    "  \"wm_text\": \"Watermark\",\n"
    "  \"wm_color\": \"#ffffff\",\n"
    "  \"wm_font_size\": 64,\n"
    "  \"wm_angle\": 45,\n"
    "  \"wm_opacity\": 30,\n"
    "  \"wm_gap\": 80,\n"
    "  \"logo_enabled\": false,\n"
    "  \"logo_path\": \"\",\n"
    "  \"logo_opacity\": 100\n"
    "}";

}  // namespace

TEST(SettingsFile, DefaultsFileByteForByteAndStableOnResave) {
    TempFolder folder;
    // A folder name outside ASCII checks that wide characters survive all the way to the file.
    const std::wstring appData = folder / L"\u0414\u0430\u043d\u043d\u044b\u0435 \u043f\u043e\u043b\u044c\u0437\u043e\u0432\u0430\u0442\u0435\u043b\u044f";
    AppDataAt at(appData);
    const std::wstring path = appData + L"\\ZAV Klipora\\settings.json";
    ASSERT_EQ(SettingsFilePath(), path);
    // Neither the APPDATA folder nor the folder under it exists yet.
    ASSERT_TRUE(WriteEditSettingsFile(EditSettings{}));  // creates both missing folders
    const std::string first = ReadBytes(path);
    EXPECT_EQ(first, kDefaultsFile);
    EXPECT_EQ(BuildSettingsObject(EditSettings{}).size(), 33u);

    // Read back and saved again: the same bytes; no temporary file is left.
    EditSettings loaded;
    // 77 differs from the file's 5, so the check below proves loading wrote the field.
    loaded.borderThickness = 77;
    ASSERT_TRUE(ReadEditSettingsFile(loaded));
    EXPECT_EQ(loaded.borderThickness, 5);
    ASSERT_TRUE(WriteEditSettingsFile(loaded));
    EXPECT_EQ(ReadBytes(path), first);
    // The .tmp name beside the file must not remain after a successful save.
    EXPECT_FALSE(Exists(path + L".tmp"));
}

TEST(SettingsFile, ChangedSettingsRoundTrip) {
    TempFolder folder;
    AppDataAt at(folder.path());
    EditSettings s;
    s.cropEnabled = true;
    s.aspectPreset = 5;
    s.blurShape = BlurShape::Circle;
    s.borderColor = {0x12, 0xab, 0xef};
    s.captionText = L"\u041f\u0440\u0438\u0432\u0435\u0442\n\"\u043c\u0438\u0440\"\t\\ \x01";
    s.captionFontFamily = L"DejaVu Sans";
    s.captionAngle = -12.5;
    s.watermarkText = L"\u00a9 \U0001F600";
    s.logo.path = L"C:\\\u043b\u043e\u0433\u043e\u0442\u0438\u043f\u044b\\logo.png";
    s.logoOpacity = 0;
    s.brightness = -100;
    ASSERT_TRUE(WriteEditSettingsFile(s));
    const std::string bytes = ReadBytes(SettingsFilePath());
    EXPECT_NE(bytes.find("\"text\": \"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\\n\\\"\xD0\xBC\xD0\xB8\xD1\x80\\\"\\t\\\\ \\u0001\""),
              std::string::npos)
        << bytes;
    // -12.5 is written rounded away from zero, as -13.
    EXPECT_NE(bytes.find("\"text_angle\": -13,"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("\"border_color\": \"#12abef\","), std::string::npos) << bytes;

    EditSettings loaded;
    ASSERT_TRUE(ReadEditSettingsFile(loaded));
    EditSettings expected = s;
    // Loading gives back the rounded angle, not -12.5.
    expected.captionAngle = -13;
    EXPECT_EQ(Persisted(loaded), Persisted(expected));
    // Checked as wide strings as well as in their serialised form.
    EXPECT_EQ(loaded.captionText, s.captionText);
    EXPECT_EQ(loaded.logo.path, s.logo.path);
}

// Each file, loaded over the starting settings, leaves the settings as the expectation says.
TEST(SettingsFile, LoadingRules) {
    struct Case {
        const char* name;
        std::string file;
        std::function<void(EditSettings&)> start;   // the settings before loading
        std::function<void(EditSettings&)> expect;  // the changes loading makes to them
    };
    auto none = [](EditSettings&) {};
    // These are values other than the defaults. The empty-object case shows that a missing key
    // returns grayscale to false but leaves the other three, so a case that starts here and
    // expects nothing shows these fields kept their values.
    auto unusual = [](EditSettings& s) {  // fields that only a valid value in the file changes
        s.aspectPreset = 2;
        s.borderColor = {1, 2, 3};
        s.captionFontFamily = L"Courier New";
        s.grayscale = true;
    };
    auto resetByEmptyObject = [](EditSettings& s) { s.grayscale = false; };  // a missing key: its default
    // Spaces pad this to 1048575 bytes, which still loads, or to exactly 1048576, which is
    // ignored.
    const std::string padded = "{\"grayscale\": true}";
    // A top-level array, a nested object, an array value, a truncated copy of the defaults file or
    // junk changes nothing, not even the reset of a missing grayscale. A string where a number
    // belongs gives that field's default. A nonzero number counts as true. A duplicate key takes
    // its last value, and text after the closing brace is ignored.
    const Case cases[] = {
        {"empty object", "{}", none, none},
        {"empty object over changed settings", "{}", unusual, resetByEmptyObject},
        {"top-level array", "[{\"grayscale\": true}]", unusual, none},
        {"nested object drops earlier members", "{\"grayscale\": false, \"x\": {\"a\": 1}}", unusual, none},
        {"array value", "{\"border_thickness\": [1]}", unusual, none},
        {"truncated", std::string(kDefaultsFile).substr(0, 300), unusual, none},
        {"binary junk", std::string("\0\x01\xFF{\"a\"", 8), unusual, none},
        {"clamps low", "{\"border_thickness\": 0, \"blur_pct\": 0, \"border_offset\": -5, \"brightness\": -500}", none,
         [](EditSettings& s) {
             // Zero and negative values rise to each field's lowest value: thickness and blur 1,
             // offset 0, and brightness -500 becomes -100.
             s.borderThickness = 1;
             s.blurStrength = 1;
             s.borderOffset = 0;
             s.brightness = -100;
         }},
        {"clamps high", "{\"text_font_size\": 2000, \"wm_gap\": 99999, \"contrast\": 101, \"logo_opacity\": 1e10}", none,
         [](EditSettings& s) {
             // Values above the range fall to its top: font size 2000 to 1000, gap 99999 to 2000,
             // contrast 101 to 100.
             s.captionFontSize = 1000;
             s.watermarkGap = 2000;
             s.contrast = 100;
             s.logoOpacity = 0;  // 1e10 is beyond 32 bits: 0
         }},
        {"angle 12.5", "{\"text_angle\": 12.5}", none, [](EditSettings& s) { s.captionAngle = 13; }},
        {"angle -12.5", "{\"text_angle\": -12.5}", none, [](EditSettings& s) { s.captionAngle = -13; }},
        {"angle beyond a turn", "{\"text_angle\": -400, \"wm_angle\": 720}", none,
         [](EditSettings& s) {
             // Angles stop at one turn either way: -400 becomes -360 and 720 becomes 360.
             s.captionAngle = -360;
             s.watermarkAngle = 360;
         }},
        {"number as bool", "{\"wm_enabled\": 2}", none, [](EditSettings& s) { s.watermarkEnabled = true; }},
        {"string as bool", "{\"wm_enabled\": \"true\"}", none, none},
        {"string as int gives the default", "{\"border_thickness\": \"7\"}",
         [](EditSettings& s) { s.borderThickness = 9; }, [](EditSettings& s) { s.borderThickness = 5; }},
        {"colour without sign", "{\"border_color\": \"00Ff80\"}", none,
         [](EditSettings& s) { s.borderColor = {0, 255, 128}; }},
        {"colour of four digits", "{\"border_color\": \"#fff0\", \"grayscale\": true}", unusual, none},
        {"colour with bad digit", "{\"text_color\": \"#12345g\", \"wm_color\": \"#1234567\"}", none, none},
        {"duplicate key takes the last", "{\"blur_pct\": 10, \"blur_pct\": 20}", none,
         [](EditSettings& s) { s.blurStrength = 20; }},
        {"text after the brace", "{\"audio_off\": true} [garbage", none, [](EditSettings& s) { s.audioOff = true; }},
        {"byte-order mark", "\xEF\xBB\xBF{\"audio_off\": true}", none, [](EditSettings& s) { s.audioOff = true; }},
        {"aspect label", "{\"aspect\": \"4:3\", \"grayscale\": true}", unusual, [](EditSettings& s) { s.aspectPreset = 3; }},
        {"Cyrillic aspect label", "{\"aspect\": \"1:1 (\xD0\xBA\xD0\xB2\xD0\xB0\xD0\xB4\xD1\x80\xD0\xB0\xD1\x82)\"}", none,
         [](EditSettings& s) { s.aspectPreset = 5; }},
        {"unknown aspect keeps the preset", "{\"aspect\": \"5:4\", \"grayscale\": true}", unusual, none},
        {"blur shapes", "{\"blur_shape\": \"rect\"}", none, [](EditSettings& s) { s.blurShape = BlurShape::Rectangle; }},
        {"circle", "{\"blur_shape\": \"circle\"}", none, [](EditSettings& s) { s.blurShape = BlurShape::Circle; }},
        {"unknown shape is an ellipse", "{\"blur_shape\": \"star\"}",
         [](EditSettings& s) { s.blurShape = BlurShape::Circle; }, [](EditSettings& s) { s.blurShape = BlurShape::Ellipse; }},
        {"empty family keeps the family", "{\"text_font_family\": \"\", \"grayscale\": true}", unusual, none},
        {"family", "{\"text_font_family\": \"Liberation Serif\"}", none,
         [](EditSettings& s) { s.captionFontFamily = L"Liberation Serif"; }},
        {"texts", "{\"text\": \"\", \"wm_text\": \"\xD0\xAF\"}", none,
         [](EditSettings& s) {
             // An empty text is taken as it is, unlike an empty font family, and UTF-8 in the file
             // becomes wide characters.
             s.captionText = L"";
             s.watermarkText = L"\u042f";
         }},
        {"background defaults to on", "{\"text_bg_enabled\": null}",
         [](EditSettings& s) { s.captionBackgroundEnabled = false; }, [](EditSettings& s) { s.captionBackgroundEnabled = true; }},
        {"logo path kept though nothing is loaded", "{\"logo_path\": \"C:\\\\no\\\\such.png\", \"logo_enabled\": true}", none,
         [](EditSettings& s) {
             // The path is kept though no file exists there.
             s.logo.path = L"C:\\no\\such.png";
             s.logoEnabled = true;
         }},
        {"unknown keys ignored", "{\"volume\": 11, \"grayscale\": true}", none, [](EditSettings& s) { s.grayscale = true; }},
        {"just below 1 MiB", padded + std::string(1048575 - padded.size(), ' '), none,
         [](EditSettings& s) { s.grayscale = true; }},
        {"1 MiB is ignored", padded + std::string(1048576 - padded.size(), ' '), none, none},
    };
    TempFolder folder;
    AppDataAt at(folder.path());
    // The settings folder is made once; each case overwrites the same file, so no case sees
    // another's bytes.
    CreateDirectoryW((folder / L"ZAV Klipora").c_str(), nullptr);
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteBytes(SettingsFilePath(), c.file)) << c.name;
        EditSettings loaded;
        c.start(loaded);
        // The expectation is built from the same start, so only the changes loading makes are
        // compared.
        EditSettings expected = loaded;
        c.expect(expected);
        // The return value is not checked here; only the resulting settings count.
        ReadEditSettingsFile(loaded);
        EXPECT_EQ(Persisted(loaded), Persisted(expected)) << c.name;
    }
}

TEST(SettingsFile, MissingFileAndHostileBytesLeaveSettings) {
    TempFolder folder;
    AppDataAt at(folder.path());
    EditSettings s;
    s.grayscale = true;
    // With no file the call fails and the settings stay as they were.
    EXPECT_FALSE(ReadEditSettingsFile(s));
    EXPECT_TRUE(s.grayscale);

    CreateDirectoryW((folder / L"ZAV Klipora").c_str(), nullptr);
    // A fixed seed makes the 50 rounds the same on every run.
    std::mt19937 random(12345);
    for (int round = 0; round < 50; ++round) {
        // Lengths run from 0 to 4095 bytes, each byte any value.
        std::string bytes(random() % 4096, '\0');
        for (char& b : bytes) b = static_cast<char>(random() % 256);
        // Odd rounds open with a valid start, so the parser gets past the first bytes before
        // meeting the junk.
        if (round % 2) bytes = "{\"grayscale\": " + bytes;
        ASSERT_TRUE(WriteBytes(SettingsFilePath(), bytes));
        EditSettings loaded;
        loaded.grayscale = true;
        // Every round must be refused and leave grayscale set.
        EXPECT_FALSE(ReadEditSettingsFile(loaded)) << round;
        EXPECT_TRUE(loaded.grayscale);
    }
    // A folder where the file should be is not a file.
    DeleteFileW(SettingsFilePath().c_str());
    CreateDirectoryW(SettingsFilePath().c_str(), nullptr);
    EXPECT_FALSE(ReadEditSettingsFile(s));
}

TEST(SettingsFile, FailedSaveKeepsTheOldFile) {
    TempFolder folder;
    AppDataAt at(folder.path());
    EditSettings old;
    old.grayscale = true;
    ASSERT_TRUE(WriteEditSettingsFile(old));
    const std::string before = ReadBytes(SettingsFilePath());

    {
        // The old file is held open without sharing: it cannot be replaced now.
        ScopedHandle held(CreateFileW(SettingsFilePath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        EXPECT_FALSE(WriteEditSettingsFile(EditSettings{}));
        // The failed save leaves no temporary file either.
        EXPECT_FALSE(Exists(SettingsFilePath() + L".tmp"));
    }
    // After the handle closes, the file still holds the old bytes.
    EXPECT_EQ(ReadBytes(SettingsFilePath()), before);

    // A folder in the place of the temporary file: nothing is written, the old file stays.
    ASSERT_TRUE(CreateDirectoryW((SettingsFilePath() + L".tmp").c_str(), nullptr));
    EXPECT_FALSE(WriteEditSettingsFile(EditSettings{}));
    EXPECT_EQ(ReadBytes(SettingsFilePath()), before);
}

// Runs as it is, and again in child processes with APPDATA changed.
TEST(SettingsFile, PathFollowsAppData) {
    const std::wstring appData = Environment(L"APPDATA");
    std::wstring expected;
    // A non-empty APPDATA under 520 characters gives the folder; otherwise the expected folder is
    // the roaming application data known folder.
    if (!appData.empty() && appData.size() < 520) {
        expected = appData;
    } else {
        PWSTR known = nullptr;
        ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &known)));
        expected = known;
        // SHGetKnownFolderPath's string is allocated for the caller and must be freed with
        // CoTaskMemFree.
        CoTaskMemFree(known);
    }
    // APPDATA is shown as UTF-8 when the path differs.
    EXPECT_EQ(SettingsFilePath(), expected + L"\\ZAV Klipora\\settings.json") << Utf8(appData);
}

TEST(SettingsFile, PathWithoutUsableAppData) {
    // Each child gets one of these. An empty value takes the known folder. A value of 3 + 517 =
    // 520 characters is also passed over. One of 519 characters is still used. The last is a
    // non-ASCII path.
    const std::vector<std::vector<std::wstring>> environments = {
        {L"APPDATA="},
        {L"APPDATA=C:\\" + std::wstring(517, L'a')},  // 520 characters
        {L"APPDATA=C:\\" + std::wstring(516, L'a')},  // 519: still used
        {L"APPDATA=C:\\\u041f\u0440\u043e\u0444\u0438\u043b\u044c"},
    };
    for (const auto& environment : environments) {
        // Runs PathFollowsAppData again in a child with that environment and expects it to return
        // 0; the message shows the first 40 bytes of the setting.
        EXPECT_EQ(RunTestInChild(L"SettingsFile.PathFollowsAppData", environment, 60000), 0)
            << Utf8(environment[0]).substr(0, 40);
    }
}
