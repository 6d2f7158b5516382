#pragma once
// File sizes and file times as the user's locale writes them.
#include <windows.h>

#include <cstdint>
#include <string>

// Kilobytes rounded up with grouped digits and " KB": 1,536,000 bytes give "1 500 KB".
std::wstring FormatSizeKB(uint64_t bytes);
// Local short date, a space and the time without seconds; empty on failure.
std::wstring FormatFileTime(const FILETIME& utc);
