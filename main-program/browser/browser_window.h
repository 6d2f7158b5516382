#pragma once
#include <string>

inline constexpr const wchar_t* kBrowserClass = L"ZAVGlimraBrowser";

// Runs the folder browser on the folder (empty: its default) with the file selected, until it
// closes; returns the process exit code.
int RunBrowser(const std::wstring& folder, const std::wstring& selectPath);
