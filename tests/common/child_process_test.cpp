// The child-process runner against real programs: tar.exe from system32 on a real archive, cmd.exe,
// and this test program started again in a helper mode that prints, reads its input, sleeps, or
// leaves a grandchild holding its pipes.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "common/child_process.h"
#include "common/exe_path.h"
#include "tests/support/test_paths.h"

namespace {

// Helper modes, chosen by the first argument, run before the tests and end the process.
//   --child-print N     N bytes of 'x' on standard output, "problem" on standard error, exit 7
//   --child-stdin       reads standard input to its end, prints how many bytes came, exit 0
//   --child-sleep MS    sleeps, exit 0
//   --child-leave MS    starts "--child-sleep MS" inheriting its pipes, prints the grandchild's
//                       process id and exits at once
int RunHelperMode() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 3) return -1;
    const std::wstring mode = argv[1];
    const long value = wcstol(argv[2], nullptr, 10);
    if (mode == L"--child-print") {
        std::string text(static_cast<size_t>(value), 'x');
        fwrite(text.data(), 1, text.size(), stdout);
        fflush(stdout);
        fputs("problem", stderr);
        fflush(stderr);
        return 7;
    }
    if (mode == L"--child-stdin") {
        char buffer[256];
        size_t total = 0;
        while (size_t got = fread(buffer, 1, sizeof(buffer), stdin)) total += got;
        printf("%zu", total);
        fflush(stdout);
        return 0;
    }
    if (mode == L"--child-sleep") {
        Sleep(static_cast<DWORD>(value));
        return 0;
    }
    if (mode == L"--child-leave") {
        std::wstring command = L"\"" + GetExePath() + L"\" --child-sleep " + std::to_wstring(value);
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return 2;
        printf("%lu", pi.dwProcessId);
        fflush(stdout);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        return 0;
    }
    return -1;
}

const int kHelperExit = [] {
    const int code = RunHelperMode();
    if (code >= 0) ExitProcess(static_cast<UINT>(code));
    return 0;
}();

ChildRunResult RunSelf(const std::wstring& arguments, DWORD timeoutMs) {
    ChildRunOptions options;
    options.timeoutMs = timeoutMs;
    return RunChildProcess(GetExePath(), arguments, options);
}

bool ProcessEnded(DWORD id) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (!process) return true;
    const bool ended = WaitForSingleObject(process, 5000) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

TEST(ChildProcess, TarReportsItsVersion) {
    const ChildRunResult run = RunChildProcess(L"tar.exe", L"--version");
    ASSERT_TRUE(run.started) << "error " << run.startError;
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_NE(run.output.find("bsdtar"), std::string::npos) << run.output;
}

TEST(ChildProcess, TarListsARealArchive) {
    ChildRunOptions options;
    options.folder = FixturePath();
    const ChildRunResult run = RunChildProcess(L"tar.exe", L"-tf archive.tar", options);
    ASSERT_TRUE(run.started) << "error " << run.startError;
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u) << run.errors;
    std::string listing = run.output;
    for (size_t at; (at = listing.find('\r')) != std::string::npos;) listing.erase(at, 1);
    EXPECT_EQ(listing, "first.txt\nfolder/second.txt\n");
}

TEST(ChildProcess, TarFailureComesOnStandardErrorWithItsExitCode) {
    ChildRunOptions options;
    options.folder = FixturePath();
    const ChildRunResult run = RunChildProcess(L"tar.exe", L"-tf no-such-archive.tar", options);
    ASSERT_TRUE(run.started);
    EXPECT_FALSE(run.timedOut);
    EXPECT_NE(run.exitCode, 0u);
    EXPECT_TRUE(run.output.empty()) << run.output;
    EXPECT_FALSE(run.errors.empty());
}

TEST(ChildProcess, CmdEchoesAndExits) {
    const ChildRunResult run = RunChildProcess(L"cmd.exe", L"/c echo hello& exit 3");
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 3u);
    EXPECT_EQ(run.output.substr(0, 5), "hello");
}

TEST(ChildProcess, OutputAndErrorsArriveApartWithTheExitCode) {
    // Larger than any pipe buffer, so the child blocks unless both pipes are read as it writes.
    for (long size : {0L, 10L, 3000000L}) {
        const ChildRunResult run = RunSelf(L"--child-print " + std::to_wstring(size), 30000);
        ASSERT_TRUE(run.started);
        EXPECT_FALSE(run.timedOut) << size;
        EXPECT_EQ(run.exitCode, 7u);
        EXPECT_EQ(run.output.size(), static_cast<size_t>(size));
        EXPECT_EQ(run.output.find_first_not_of('x'), std::string::npos);
        EXPECT_EQ(run.errors, "problem");
        EXPECT_FALSE(run.truncated);
    }
}

TEST(ChildProcess, OutputBeyondTheCapIsDroppedAndSaid) {
    ChildRunOptions options;
    options.maxOutput = 1000;
    const ChildRunResult run = RunChildProcess(GetExePath(), L"--child-print 200000", options);
    ASSERT_TRUE(run.started);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 7u);
    EXPECT_EQ(run.output.size(), 1000u);
    EXPECT_TRUE(run.truncated);
}

TEST(ChildProcess, StandardInputIsEmptyAtOnce) {
    const ChildRunResult run = RunSelf(L"--child-stdin 0", 20000);
    ASSERT_TRUE(run.started);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.output, "0");
}

TEST(ChildProcess, DeadlineEndsAChildThatDoesNotFinish) {
    const ULONGLONG start = GetTickCount64();
    const ChildRunResult run = RunSelf(L"--child-sleep 60000", 3000);
    const ULONGLONG took = GetTickCount64() - start;
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.timedOut);
    EXPECT_GE(took, 2900u);
    EXPECT_LT(took, 15000u);
}

TEST(ChildProcess, DeadlineHoldsWhileAGrandchildKeepsThePipeOpen) {
    // The child exits at once; the grandchild it leaves behind holds the pipes for a minute.
    const ULONGLONG start = GetTickCount64();
    const ChildRunResult run = RunSelf(L"--child-leave 60000", 4000);
    const ULONGLONG took = GetTickCount64() - start;
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.timedOut);
    EXPECT_GE(took, 3900u);
    EXPECT_LT(took, 20000u);
    const DWORD grandchild = static_cast<DWORD>(strtoul(run.output.c_str(), nullptr, 10));
    ASSERT_NE(grandchild, 0u) << run.output;
    EXPECT_TRUE(ProcessEnded(grandchild)) << "the grandchild outlived the deadline";
}

TEST(ChildProcess, AMissingProgramDoesNotStart) {
    const ChildRunResult run = RunChildProcess(L"C:\\no-such-folder\\nothing.exe", L"");
    EXPECT_FALSE(run.started);
    EXPECT_NE(run.startError, 0u);
    EXPECT_FALSE(run.timedOut);
}

}  // namespace
