#pragma once
// The output file of an export: the default beside the input, and the user's text made into a
// full .mp4 path whose folder exists.
#include <string>

// "<input folder>\<input name less extension>_edit.mp4" (no folder, no backslash). A name whose
// only dot is its first character is all stem.
std::wstring DefaultOutputPath(const std::wstring& inputPath);
// A name beside a file: its folder and a backslash (none without a folder), its name less the
// extension, then the suffix. The extension is everything from the name's last dot, unless that
// dot is the name's first character. DefaultOutputPath is this with "_edit.mp4".
std::wstring BesideWithSuffix(const std::wstring& path, const std::wstring& suffix);

// Spaces, tabs, carriage returns and line feeds removed at both ends.
std::wstring TrimBlanks(const std::wstring& text);
// The output field's text: blanks trimmed, then every leading and trailing double quote removed.
std::wstring TrimOutputField(const std::wstring& text);
// Keeps a path ending in ".mp4" (any case); otherwise appends ".mp4".
std::wstring WithMp4Extension(const std::wstring& path);
// The text before the last "\" or "/" (empty when there is none).
std::wstring FolderOf(const std::wstring& path);

// The field's text as a full path (relative names go beside the input) whose folder exists,
// created with its missing parents. False with the message and title for the user.
bool NormaliseOutputPath(const std::wstring& fieldText, const std::wstring& inputPath, std::wstring& normalised,
                         std::wstring& message, std::wstring& title);
