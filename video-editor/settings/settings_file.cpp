/*
 * Converts EditSettings to and from the fixed members of settings.json and moves that text between
 * memory and a file under the user's application data folder. BuildSettingsObject and
 * ApplySettingsObject map fields to keys through SettingsJson. ReadEditSettingsFile reads the
 * whole file, parses it and only then applies it. WriteEditSettingsFile serialises, writes a
 * temporary file and renames it over the target. Colours travel as "#rrggbb" text through
 * FormatColor and ParseColor, and every string passes through UTF-8 conversion because the record
 * holds wide strings while SettingsJson holds bytes.
 */
#include "video-editor/settings/settings_file.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cmath>

#include "common/handles.h"

namespace {

// Buffer size in wide characters for the APPDATA value, terminator included.
constexpr DWORD kMaxAppData = 520;
// Files of this many bytes or more are not read.
constexpr LONGLONG kMaxFileBytes = 1048576;
const wchar_t kRelativePath[] = L"\\ZAV Klipora\\settings.json";

// Two passes: the first call, with no buffer, answers the byte count, and the second fills a
// string of exactly that size. A failed count (0) gives an empty string rather than a partial one.
std::string ToUtf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// The reverse of ToUtf8, with the same two passes and the same empty result when the count fails.
std::wstring FromUtf8(const std::string& text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(n > 0 ? n : 0, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

int Clamp(int value, int low, int high) { return std::min(std::max(value, low), high); }

// Any value outside the named ones is written as "ellipse", which ApplySettingsObject also reads
// back as its default shape.
const char* BlurShapeName(BlurShape shape) {
    switch (shape) {
        case BlurShape::Circle: return "circle";
        case BlurShape::Rectangle: return "rect";
        default: return "ellipse";
    }
}

// A missing key, a non-string value or a malformed colour all reach ParseColor as text it rejects,
// so the colour keeps its current value.
void ApplyColor(const SettingsJson& object, const char* key, Rgb& colour) {
    ParseColor(object.get_string(key, ""), colour);
}

// The environment value is used only when it fit the buffer. GetEnvironmentVariableW answers 0 for
// a missing or empty variable, and the required size with terminator when the buffer is too small,
// so both cases fall through to the known folder.
std::wstring AppDataFolder() {
    wchar_t buffer[kMaxAppData];
    const DWORD length = GetEnvironmentVariableW(L"APPDATA", buffer, kMaxAppData);
    if (length > 0 && length < kMaxAppData) return std::wstring(buffer, length);
    PWSTR known = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &known)) && known && *known) {
        folder = known;
    }
    // Freed on every path, including when the call failed or gave an empty path.
    CoTaskMemFree(known);
    return folder.empty() ? L"." : folder;
}

}  // namespace

// Two lower-case hexadecimal digits per channel, high nibble first: Rgb{255, 128, 0} becomes
// "#ff8000".
std::string FormatColor(const Rgb& c) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "#";
    for (std::uint8_t v : {c.r, c.g, c.b}) {
        out += digits[v >> 4];
        out += digits[v & 15];
    }
    return out;
}

// start is 1 only for a leading '#', and the length test then demands exactly six characters after
// it, so "#abc" or "ff8000aa" fail before any digit is read. Example: "1A2b3C" gives r = 1*16+10 =
// 26, g = 2*16+11 = 43, b = 3*16+12 = 60.
bool ParseColor(const std::string& text, Rgb& colour) {
    std::size_t start = !text.empty() && text[0] == '#' ? 1 : 0;
    if (text.size() - start != 6) return false;
    int values[6];
    for (std::size_t i = 0; i < 6; ++i) {
        const char c = text[start + i];
        if (c >= '0' && c <= '9') {
            values[i] = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            values[i] = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            values[i] = c - 'A' + 10;
        } else {
            return false;
        }
    }
    // Channels are assigned only after all six digits passed, so a failure never leaves the colour
    // half changed.
    colour.r = static_cast<std::uint8_t>(values[0] * 16 + values[1]);
    colour.g = static_cast<std::uint8_t>(values[2] * 16 + values[3]);
    colour.b = static_cast<std::uint8_t>(values[4] * 16 + values[5]);
    return true;
}

std::wstring SettingsFilePath() { return AppDataFolder() + kRelativePath; }

// An aspectPreset outside the table is written as the label of preset 0 instead of indexing past
// kAspectPresets. Keys land in the order of these calls, because SettingsJson keeps
// first-insertion order.
SettingsJson BuildSettingsObject(const EditSettings& s) {
    SettingsJson o;
    const int preset = s.aspectPreset >= 0 && s.aspectPreset < kAspectPresetCount ? s.aspectPreset : 0;
    o.set("crop_enabled", s.cropEnabled);
    o.set("aspect", ToUtf8(kAspectPresets[preset].label));
    o.set("border_enabled", s.borderEnabled);
    o.set("border_color", FormatColor(s.borderColor));
    o.set("border_thickness", s.borderThickness);
    o.set("border_offset", s.borderOffset);
    o.set("blur_enabled", s.blurEnabled);
    o.set("blur_shape", BlurShapeName(s.blurShape));
    o.set("blur_pct", s.blurStrength);
    o.set("blur_feather", s.blurFeather);
    o.set("grayscale", s.grayscale);
    o.set("audio_off", s.audioOff);
    o.set("brightness", s.brightness);
    o.set("contrast", s.contrast);
    o.set("text_enabled", s.captionEnabled);
    o.set("text", ToUtf8(s.captionText));
    o.set("text_font_family", ToUtf8(s.captionFontFamily));
    o.set("text_font_size", s.captionFontSize);
    // Whole degrees, halves away from zero.
    o.set_number("text_angle", std::isfinite(s.captionAngle) ? std::round(s.captionAngle) : 0.0);
    o.set("text_color", FormatColor(s.captionColor));
    o.set("text_bg_enabled", s.captionBackgroundEnabled);
    o.set("text_bg_color", FormatColor(s.captionBackgroundColor));
    o.set("text_bg_opacity", s.captionBackgroundOpacity);
    o.set("wm_enabled", s.watermarkEnabled);
    o.set("wm_text", ToUtf8(s.watermarkText));
    o.set("wm_color", FormatColor(s.watermarkColor));
    o.set("wm_font_size", s.watermarkFontSize);
    o.set("wm_angle", s.watermarkAngle);
    o.set("wm_opacity", s.watermarkOpacity);
    o.set("wm_gap", s.watermarkGap);
    o.set("logo_enabled", s.logoEnabled);
    o.set("logo_path", ToUtf8(s.logo.path));
    o.set("logo_opacity", s.logoOpacity);
    return o;
}

// Each field falls back to the same value the record starts with and is clamped to its documented
// range. A missing aspect label, or one not in the table, leaves aspectPreset as it was. get_int
// turns a non-finite or out-of-32-bit number into 0 before the clamp, so "border_thickness": 1e20
// ends as 1.
void ApplySettingsObject(const SettingsJson& o, EditSettings& s) {
    const std::string aspect = o.get_string("aspect", "");
    for (int i = 0; i < kAspectPresetCount; ++i) {
        if (aspect == ToUtf8(kAspectPresets[i].label)) s.aspectPreset = i;
    }
    s.cropEnabled = o.get_bool("crop_enabled", false);
    ApplyColor(o, "border_color", s.borderColor);
    s.borderThickness = Clamp(o.get_int("border_thickness", 5), 1, 100);
    s.borderOffset = Clamp(o.get_int("border_offset", 20), 0, 500);
    s.borderEnabled = o.get_bool("border_enabled", false);
    // Unknown shape names, like a non-string value, fall to Ellipse.
    const std::string shape = o.get_string("blur_shape", "ellipse");
    s.blurShape = shape == "rect" ? BlurShape::Rectangle : shape == "circle" ? BlurShape::Circle : BlurShape::Ellipse;
    s.blurStrength = Clamp(o.get_int("blur_pct", 50), 1, 100);
    s.blurFeather = Clamp(o.get_int("blur_feather", 0), 0, 200);
    s.blurEnabled = o.get_bool("blur_enabled", false);
    s.grayscale = o.get_bool("grayscale", false);
    s.audioOff = o.get_bool("audio_off", false);
    s.brightness = Clamp(o.get_int("brightness", 0), -100, 100);
    s.contrast = Clamp(o.get_int("contrast", 0), -100, 100);
    s.captionText = FromUtf8(o.get_string("text", "Sample"));
    // An empty or missing family keeps the current one. captionText differs: an empty string there
    // does replace the text.
    const std::string family = o.get_string("text_font_family", "");
    if (!family.empty()) s.captionFontFamily = FromUtf8(family);
    s.captionFontSize = Clamp(o.get_int("text_font_size", 48), 6, 1000);
    // Read as a whole number and clamped, so a stored 12.5 becomes 13 through get_int's rounding
    // of halves away from zero.
    s.captionAngle = Clamp(o.get_int("text_angle", 0), -360, 360);
    ApplyColor(o, "text_color", s.captionColor);
    ApplyColor(o, "text_bg_color", s.captionBackgroundColor);
    s.captionBackgroundOpacity = Clamp(o.get_int("text_bg_opacity", 50), 0, 100);
    s.captionBackgroundEnabled = o.get_bool("text_bg_enabled", true);
    s.captionEnabled = o.get_bool("text_enabled", false);
    s.watermarkText = FromUtf8(o.get_string("wm_text", "Watermark"));
    s.watermarkFontSize = Clamp(o.get_int("wm_font_size", 64), 6, 1000);
    s.watermarkAngle = Clamp(o.get_int("wm_angle", 45), -360, 360);
    ApplyColor(o, "wm_color", s.watermarkColor);
    s.watermarkOpacity = Clamp(o.get_int("wm_opacity", 30), 0, 100);
    s.watermarkGap = Clamp(o.get_int("wm_gap", 80), 0, 2000);
    s.watermarkEnabled = o.get_bool("wm_enabled", false);
    const std::string logoPath = o.get_string("logo_path", "");
    // Replacing the whole LogoImage drops the pixels and natural size of any previously loaded
    // picture, so they cannot be taken for the new path's picture.
    if (!logoPath.empty()) {
        s.logo = LogoImage{};
        s.logo.path = FromUtf8(logoPath);
    }
    s.logoOpacity = Clamp(o.get_int("logo_opacity", 100), 0, 100);
    s.logoEnabled = o.get_bool("logo_enabled", false);
}

bool ReadEditSettingsFile(EditSettings& settings) {
    // Opened for reading with read sharing only, so a file another handle holds for writing fails
    // to open and the call answers false.
    ScopedHandle file(CreateFileW(SettingsFilePath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER size{};
    // The size is tested before allocation, so at most kMaxFileBytes - 1 bytes are ever reserved.
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 || size.QuadPart >= kMaxFileBytes) return false;
    std::string text(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t done = 0;
    // ReadFile may answer fewer bytes than asked, so the loop runs until the buffer is full or a
    // read answers zero. The resize then drops any unfilled tail if the file shrank meanwhile.
    while (done < text.size()) {
        DWORD got = 0;
        if (!ReadFile(file.get(), text.data() + done, static_cast<DWORD>(text.size() - done), &got, nullptr)) return false;
        if (got == 0) break;
        done += got;
    }
    text.resize(done);
    SettingsJson object;
    // A parse failure returns before any field is touched, so a malformed file leaves the settings
    // exactly as they were.
    if (!object.parse(text)) return false;
    ApplySettingsObject(object, settings);
    return true;
}

bool WriteEditSettingsFile(const EditSettings& settings) {
    const std::string text = BuildSettingsObject(settings).serialise();
    const std::wstring target = SettingsFilePath();
    const std::size_t slash = target.find_last_of(L"\\/");
    // slash > 0 skips a target whose only separator is its first character, where there is no
    // folder to create. The result of SHCreateDirectoryExW is not checked: an existing folder is
    // fine, and other failures surface when the temporary file is created.
    if (slash != std::wstring::npos && slash > 0) {
        // SHCreateDirectoryExW wants a full path; a relative one is made full first.
        const std::wstring folder = target.substr(0, slash);
        wchar_t full[MAX_PATH * 4];
        const DWORD length = GetFullPathNameW(folder.c_str(), MAX_PATH * 4, full, nullptr);
        SHCreateDirectoryExW(nullptr, length > 0 && length < MAX_PATH * 4 ? full : folder.c_str(), nullptr);
    }
    const std::wstring temporary = target + L".tmp";
    bool written = false;
    {
        ScopedHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        DWORD wrote = 0;
        // One WriteFile call carries the whole text. A short write or a failed flush counts as
        // failure, so an incomplete file never replaces the old one.
        written = WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr) &&
                  wrote == text.size() && FlushFileBuffers(file.get());
    }
    // MOVEFILE_REPLACE_EXISTING lets the rename overwrite the old file in one step.
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move is on disk.
    if (written && MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    DeleteFileW(temporary.c_str());
    return false;
}
