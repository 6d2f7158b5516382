#pragma once
// The names, version and build of the three programs, shown by the status line, the update check
// and the settings window. Header-only, so that every program may include it without linking
// anything of the others.

inline constexpr const wchar_t* kGlimraName = L"ZAV Glimra";
inline constexpr const wchar_t* kRetusaName = L"ZAV Retusa";
inline constexpr const wchar_t* kKliporaName = L"ZAV Klipora";
// The main program's name, used as the caption of its windows and message boxes.
inline constexpr const wchar_t* kProgramName = kGlimraName;

inline constexpr const wchar_t* kVersion = L"1.0.0.64";
inline constexpr int kVersionParts[4] = {1, 0, 0, 64};
inline constexpr int kBuildNumber = 64;
// Day and time of the build, as the status line shows them.
inline constexpr const wchar_t* kBuildDate = L"24.10.2026 00:11";
