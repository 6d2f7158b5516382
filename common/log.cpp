#include "common/log.h"

#include "common/handles.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

constexpr size_t kMaxMessage = 1023;
constexpr size_t kMaxLine = 1200;

bool ReadLogSwitch() {
    const DWORD needed = GetEnvironmentVariableW(L"ZAV_LOG", nullptr, 0);
    if (needed == 0) return false;  // missing or empty
    std::vector<wchar_t> value(needed + 1, L'\0');
    const DWORD got = GetEnvironmentVariableW(L"ZAV_LOG", value.data(), static_cast<DWORD>(value.size()));
    return got > 0 && got < value.size() && value[0] == L'1';
}

// Owns a file handle for the length of one append.
HANDLE OpenForAppend(const std::wstring& path) {
    // Readers may look at the file while programs run; a second writer (the other program)
    // gets a sharing violation for the few microseconds the file is open, so it tries again
    // briefly instead of losing its line.
    for (int attempt = 0;; ++attempt) {
        HANDLE h = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION || attempt >= 20) return h;
        Sleep(1);
    }
}

}  // namespace

bool LogEnabled() {
    static const bool enabled = ReadLogSwitch();
    return enabled;
}

std::wstring LogFilePath() {
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
    if (n == 0 || n > MAX_PATH) return L"zav-glimra.log";
    return std::wstring(folder, n) + L"zav-glimra.log";
}

std::wstring FormatLogLine(unsigned tick, unsigned threadId, const wchar_t* message) {
    wchar_t line[kMaxLine + 1] = {};
    const wchar_t* text = message ? message : L"";
    // %.*s keeps the cut even when a caller hands a longer message than Log would make.
    _snwprintf_s(line, kMaxLine + 1, _TRUNCATE, L"%8u [%04u] %.*s\r\n", tick, threadId % 10000u,
                 static_cast<int>(kMaxMessage), text);
    return line;
}

void Log(const wchar_t* format, ...) {
    if (!LogEnabled() || !format) return;

    wchar_t message[kMaxMessage + 1] = {};
    va_list args;
    va_start(args, format);
    // _TRUNCATE: an over-long message is cut at 1,023 characters instead of failing.
    _vsnwprintf_s(message, kMaxMessage + 1, _TRUNCATE, format, args);
    va_end(args);

    const std::wstring line = FormatLogLine(GetTickCount(), GetCurrentThreadId(), message);
    static const std::wstring path = LogFilePath();
    static std::mutex fileMutex;

    std::lock_guard<std::mutex> lock(fileMutex);
    ScopedHandle file(OpenForAppend(path));
    if (!file) return;
    DWORD written = 0;
    WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size() * sizeof(wchar_t)), &written, nullptr);
}
