#include "common/exe_path.h"

#include <windows.h>

#include <vector>

std::wstring GetExePath() {
    // 520 characters cover ordinary paths; a long-path install gets a larger buffer rather
    // than a silently cut path that would point somewhere else.
    std::vector<wchar_t> buffer(520);
    while (true) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return std::wstring(buffer.data(), n);
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2 > 32768 ? 32768 : buffer.size() * 2);
    }
}

std::wstring GetExeFolder() {
    const std::wstring path = GetExePath();
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}
