/*
 * Starts this same test executable again as a child process that runs only the tests matching a
 * gtest filter, and waits for its exit code. The child gets an environment built from the parent's
 * variables, minus those named by the overrides, with the overrides added.
 */
#include "tests/support/child_run.h"

#include <cwchar>

namespace {

// Each "NAME=value" string ends with a null, and the block ends with one more null. Names compare
// case-insensitively up to and including the '=', so an override "Path=x" drops an inherited
// "PATH=..." entry. An override without '=' replaces nothing but is still appended.
std::vector<wchar_t> EnvironmentBlock(const std::vector<std::wstring>& overrides) {
    auto replaced = [&](const std::wstring& entry) {
        for (const std::wstring& o : overrides) {
            size_t eq = o.find(L'=');
            if (eq != std::wstring::npos && _wcsnicmp(entry.c_str(), o.c_str(), eq + 1) == 0) return true;
        }
        return false;
    };
    std::vector<wchar_t> block;
    if (wchar_t* strings = GetEnvironmentStringsW()) {
        for (const wchar_t* p = strings; *p; p += wcslen(p) + 1) {
            const std::wstring entry(p);
            if (replaced(entry)) continue;
            block.insert(block.end(), entry.begin(), entry.end());
            block.push_back(L'\0');
        }
        FreeEnvironmentStringsW(strings);
    }
    for (const std::wstring& o : overrides) {
        block.insert(block.end(), o.begin(), o.end());
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

}  // namespace

int RunTestInChild(const std::wstring& gtestFilter, const std::vector<std::wstring>& environment, DWORD timeoutMs) {
    wchar_t exe[MAX_PATH] = {};
    if (!GetModuleFileNameW(nullptr, exe, MAX_PATH)) return -1;
    std::wstring commandLine = L"\"" + std::wstring(exe) + L"\" --gtest_filter=" + gtestFilter;
    std::vector<wchar_t> block = EnvironmentBlock(environment);
    STARTUPINFOW si{sizeof(si)};
    PROCESS_INFORMATION pi{};
    // The block holds wchar_t strings, so CREATE_UNICODE_ENVIRONMENT is required; no handles are
    // inherited.
    if (!CreateProcessW(exe, commandLine.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, block.data(),
                        nullptr, &si, &pi)) {
        return -1;
    }
    CloseHandle(pi.hThread);
    DWORD waited = WaitForSingleObject(pi.hProcess, timeoutMs);
    DWORD code = 0;
    // On a timeout or a failed wait the child is ended, then waited on for up to 5 seconds before
    // its handle is closed; the result is then -1.
    if (waited != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, 5000);
    } else {
        GetExitCodeProcess(pi.hProcess, &code);
    }
    CloseHandle(pi.hProcess);
    return waited == WAIT_OBJECT_0 ? static_cast<int>(code) : -1;
}
