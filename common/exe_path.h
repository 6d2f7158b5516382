#pragma once
#include <string>

std::wstring GetExePath();
// The executable's folder without the trailing backslash.
std::wstring GetExeFolder();
