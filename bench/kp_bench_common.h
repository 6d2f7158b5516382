#pragma once
// Small helpers shared by the video editor's benchmarks: the clock and percentiles of
// bench_timing.h, UTF-8 output, and a bare start of a program with its standard streams going to NUL
// or to a pipe that is read and thrown away (the reference the editor's own runs are compared with).
#include <windows.h>

#include "bench_timing.h"  // beside this file

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace kpbench {

using bench::NowMs;
using bench::Percentile;

inline std::string Utf8(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(std::max(n, 0)), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// User plus kernel time a process has used so far, in milliseconds (0 when the system does not say).
inline double CpuMs(HANDLE process) {
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(process, &created, &ended, &kernel, &user)) return 0;
    const auto ms = [](const FILETIME& t) {
        return double((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000.0;
    };
    return ms(kernel) + ms(user);
}

// Starts the command line with standard input and error from / to NUL. Standard output goes to NUL
// too, or, with readOutput, to a pipe read here to its end (the bytes are counted, not kept). Waits
// for the end; false when the program could not be started. The exit code and byte count are
// filled in when given, and so is the processor time the program used.
inline bool RunBare(const std::wstring& commandLine, bool readOutput, DWORD* exitCode = nullptr,
                    unsigned long long* outputBytes = nullptr, double* cpuMs = nullptr) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE nulIn = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    HANDLE nulOut = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    HANDLE pipeRead = nullptr, pipeWrite = nullptr;
    if (readOutput) {
        CreatePipe(&pipeRead, &pipeWrite, &inherit, 1 << 16);
        SetHandleInformation(pipeRead, HANDLE_FLAG_INHERIT, 0);
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nulIn;
    si.hStdOutput = readOutput ? pipeWrite : nulOut;
    si.hStdError = nulOut;
    PROCESS_INFORMATION pi{};
    std::wstring line = commandLine;
    const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        nullptr, &si, &pi);
    CloseHandle(nulIn);
    CloseHandle(nulOut);
    if (pipeWrite) CloseHandle(pipeWrite);
    if (!started) {
        if (pipeRead) CloseHandle(pipeRead);
        return false;
    }
    unsigned long long total = 0;
    if (pipeRead) {
        std::vector<char> buffer(1 << 16);
        DWORD got = 0;
        while (ReadFile(pipeRead, buffer.data(), DWORD(buffer.size()), &got, nullptr) && got > 0) total += got;
        CloseHandle(pipeRead);
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    if (cpuMs) *cpuMs = CpuMs(pi.hProcess);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    if (exitCode) *exitCode = code;
    if (outputBytes) *outputBytes = total;
    return true;
}

// One row of a result table: count, median and 95th percentile in milliseconds.
inline void PrintRow(const char* name, const std::vector<double>& ms) {
    std::printf("  %-58s n=%-3zu median %9.1f ms   p95 %9.1f ms\n", name, ms.size(), Percentile(ms, 50),
                Percentile(ms, 95));
    std::fflush(stdout);
}

}  // namespace kpbench
