#pragma once
// settings.json: the part of the edit settings that survives between runs, read once at start-up
// and written once when the main window closes. No failure here is ever shown to the user: a
// missing, unreadable, oversized (1 MiB or more) or malformed file leaves the settings as they
// were; values out of range are clamped; a value of the wrong kind falls back to its default.
#include <string>

#include "video-editor/settings/edit_settings.h"
#include "video-editor/settings/settings_json.h"

// %APPDATA%\ZAV Klipora\settings.json. When APPDATA is missing, empty or 520 characters or
// longer, the roaming application data folder of the user stands in for it, and "." (the
// current folder) only when that cannot be had either.
std::wstring SettingsFilePath();

// The 33 members written to the file, in their fixed order.
SettingsJson BuildSettingsObject(const EditSettings& settings);

// Applies a parsed file to the settings with every clamp and default of the loading rules. The
// logo: a non-empty logo_path is kept in settings.logo.path (nothing loaded, loadCounter 0), so
// that it is written back even when its picture cannot be loaded; loading the picture and the
// logo width that follows from it are the caller's.
void ApplySettingsObject(const SettingsJson& object, EditSettings& settings);

// Reads SettingsFilePath() and applies it. False (settings untouched) when there is no readable
// file below 1 MiB holding an object.
bool ReadEditSettingsFile(EditSettings& settings);

// Writes the settings to SettingsFilePath(), creating its folder: the text goes to a temporary
// file beside it, which replaces the old file only when it was written whole and flushed. On
// any failure the old file stays as it was and the temporary file is removed.
bool WriteEditSettingsFile(const EditSettings& settings);

// The colour string forms: "#rrggbb" written; read with an optional "#" and exactly six
// hexadecimal digits of either case. False leaves colour unchanged.
std::string FormatColor(const Rgb& colour);
bool ParseColor(const std::string& text, Rgb& colour);
