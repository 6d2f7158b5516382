// Finding ffmpeg.exe, the command line a child process splits back into its arguments, starting
// runs with private pipes and the probing run with its time limit, all with real processes.
#include "video-editor/ffmpeg/ffmpeg_process.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <thread>

#include "tests/support/test_paths.h"

namespace {

// Full path of the running test executable, asked for with a null module handle; tests start this
// same program again so the copy reports what it sees.
std::wstring ThisProgram() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

// Lowercase hex of raw bytes, two digits per byte with the high nibble first, so the byte 0x4F
// gives "4f". Comparing hex keeps quotes, tabs, spaces and non-ASCII bytes exact, and each value
// fits on one printed line.
std::string Hex(const void* data, size_t bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

// The bytes are the UTF-16 code units in memory order, so on little-endian Windows L"A" gives
// "4100", the same form the child prints.
std::string HexOf(const std::wstring& text) { return Hex(text.data(), text.size() * sizeof(wchar_t)); }

std::string Ansi(const std::wstring& text) {
    // The CRT's narrow argv is in the ANSI code page; that is what it is compared with.
    const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    // The first call, with no buffer, returns only the byte count. Because an explicit length is
    // passed, no terminating null is counted or written, so the string holds just the converted
    // text.
    std::string out(n, '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// The lines of a child's output that start with the prefix, without it.
std::vector<std::string> LinesWith(const std::string& output, const std::string& prefix) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < output.size()) {
        // A last line with no newline still counts: end becomes the output's size, and start then
        // steps past it, which ends the loop.
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(start, end - start);
        while (!line.empty() && line.back() == '\r') line.pop_back();
        // When the line is shorter than the prefix, compare sees a shorter substring, so the line
        // never matches. For example, "SPLIT:6100" yields "6100".
        if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line.substr(prefix.size()));
        start = end + 1;
    }
    return lines;
}

// Runs a program with the command line, current folder and environment changes ("NAME=value"),
// answering its standard output.
std::string RunCapture(const std::wstring& program, std::wstring commandLine, const std::wstring& folder,
                       const std::vector<std::wstring>& environment) {
    // Builds a new environment block from the parent's entries, leaving out any whose name matches
    // a change, then appends the changes. Each entry ends in a NUL.
    std::vector<wchar_t> block;
    if (wchar_t* strings = GetEnvironmentStringsW()) {
        for (const wchar_t* p = strings; *p; p += wcslen(p) + 1) {
            std::wstring entry(p);
            bool replaced = false;
            for (const std::wstring& e : environment) {
                const size_t eq = e.find(L'=');
                // Names are compared without case, up to and including the '='. So "Path=x"
                // replaces "PATH=..." but leaves "PATHEXT=..." alone, because the fifth characters
                // differ.
                if (_wcsnicmp(entry.c_str(), e.c_str(), eq + 1) == 0) replaced = true;
            }
            if (!replaced) block.insert(block.end(), entry.c_str(), entry.c_str() + entry.size() + 1);
        }
        FreeEnvironmentStringsW(strings);
    }
    for (const std::wstring& e : environment) block.insert(block.end(), e.c_str(), e.c_str() + e.size() + 1);
    // An extra NUL after the last entry's own NUL marks the end of the block for CreateProcessW
    // with CREATE_UNICODE_ENVIRONMENT.
    block.push_back(L'\0');

    // The pipe is made inheritable so that its write end can be handed to the child as standard
    // output and error.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    ScopedHandle read, write;
    if (!CreatePipe(read.put(), write.put(), &inherit, 0)) return {};
    // Only the write end goes to the child; the read end stays with this process.
    SetHandleInformation(read.get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // Standard output and error share the one pipe, so both streams arrive interleaved in output.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write.get();
    startup.hStdError = write.get();
    PROCESS_INFORMATION info{};
    // bInheritHandles is TRUE so the write end reaches the child. commandLine is taken by value
    // because CreateProcessW may write into the buffer it is given.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, block.data(), folder.c_str(), &startup, &info)) {
        return {};
    }
    // This process's write end must be closed before reading. ReadFile reports the end of the pipe
    // only when every write handle is closed, so keeping it open would stall the loop below after
    // the child exits.
    write.reset();
    // Only the process handle is needed, for the wait; the thread handle is closed at once.
    CloseHandle(info.hThread);
    ScopedHandle process(info.hProcess);
    std::string output;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(read.get(), chunk, sizeof(chunk), &got, nullptr) && got > 0) output.append(chunk, got);
    // Reading stops once no write end is open. The wait then gives the process up to 60 seconds to
    // end, and its exit code is not looked at.
    WaitForSingleObject(process.get(), 60000);
    return output;
}

// Used in failure messages, so that command lines with non-ASCII characters print readably.
std::string Utf8(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

// Child modes: run only when a test starts this program again with the filter naming them.
TEST(ChildMode, DISABLED_EchoArguments) {
    int count = 0;
    // Splits this child's own command line by the system's rules. Every argument, including
    // argument 0, prints as "SPLIT:" plus the hex of its UTF-16 units, in order.
    wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
    ASSERT_NE(split, nullptr);
    for (int i = 0; i < count; ++i) std::printf("SPLIT:%s\n", HexOf(split[i]).c_str());
    LocalFree(split);
    // __argc and __argv are the C runtime's own narrow parse of the same line. They are printed as
    // "CRT:" lines so the parent can check that both parsers agree.
    for (int i = 0; i < __argc; ++i) std::printf("CRT:%s\n", Hex(__argv[i], std::strlen(__argv[i])).c_str());
    // Flushed explicitly because the C runtime fully buffers stdout when it is a pipe.
    std::fflush(stdout);
}

TEST(ChildMode, DISABLED_PrintFfmpegLocation) {
    // The child reports FindFfmpeg's answer as a single "FOUND:" line in hex, so the parent can
    // compare the exact path.
    std::printf("FOUND:%s\n", HexOf(FindFfmpeg()).c_str());
    std::fflush(stdout);
}

TEST(JoinCommandLine, QuotesOnlyWhatNeedsIt) {
    struct Case {
        std::vector<std::wstring> arguments;
        std::wstring line;
    };
    const Case cases[] = {
        {{L"plain", L"-i", L"C:\\v\\a.mp4"}, L"plain -i C:\\v\\a.mp4"},
        {{L"C:\\My Videos\\a b.mp4"}, L"\"C:\\My Videos\\a b.mp4\""},
        {{L""}, L"\"\""},
        {{L"a", L"", L"b"}, L"a \"\" b"},
        {{L"tab\there"}, L"\"tab\there\""},
        {{L"say \"hi\""}, L"\"say \\\"hi\\\"\""},
        {{L"a\\\\\"b"}, L"\"a\\\\\\\\\\\"b\""},
        {{L"no\\quote\\"}, L"no\\quote\\"},
        {{L"C:\\out dir\\"}, L"\"C:\\out dir\\\\\""},
        {{L"x\\\\ y"}, L"\"x\\\\ y\""},
    };
    for (const Case& c : cases) EXPECT_EQ(JoinCommandLine(c.arguments), c.line) << Utf8(c.line);
}

// The joined line, given to a real child process, comes back as the same arguments from both the
// system's splitting and the C runtime's argv.
TEST(JoinCommandLine, ChildProcessSeesTheSameArguments) {
    // Each case is the tail after the program path and gtest flags. The CRT side is compared
    // through Ansi, so the Cyrillic case holds whatever the ANSI code page is. The last case is a
    // filter graph with brackets, quotes and semicolons.
    const std::vector<std::vector<std::wstring>> cases = {
        {L"plain", L"-i", L"C:\\v\\a.mp4"},
        {L"C:\\My Videos\\a b.mp4"},
        {L""},
        {L"", L"", L"x"},
        {L"tab\there"},
        {L"say \"hi\""},
        {L"\""},
        {L"\\\""},
        {L"a\\\\\"b"},
        {L"no\\quote\\"},
        {L"C:\\out dir\\"},
        {L"C:\\out dir\\\\\\"},
        {L"x\\\\ y"},
        {L"\u0432\u0438\u0434\u0435\u043e \u0444\u0430\u0439\u043b.mp4"},
        {L"[0:v]drawtext=text='a b':x=1[v];[v]null[final]", L"-map", L"[final]"},
    };
    const std::wstring program = ThisProgram();
    for (const auto& tail : cases) {
        // The child is this same test program, told to run only the echo mode. Argument 0 of its
        // line is expected to be the program path, so the expected list starts with it.
        std::vector<std::wstring> arguments = {program, L"--gtest_also_run_disabled_tests",
                                               L"--gtest_filter=ChildMode.DISABLED_EchoArguments"};
        arguments.insert(arguments.end(), tail.begin(), tail.end());
        std::string output;
        // This program is run in place of ffmpeg. The whole list, program path included, must come
        // back argument for argument.
        ASSERT_TRUE(RunFfmpegToCompletion(arguments, &output, nullptr, 60000));
        const std::vector<std::string> split = LinesWith(output, "SPLIT:");
        const std::vector<std::string> crt = LinesWith(output, "CRT:");
        // The counts are checked first so the index loop below cannot read past either list.
        ASSERT_EQ(split.size(), arguments.size()) << Utf8(JoinCommandLine(arguments));
        ASSERT_EQ(crt.size(), arguments.size()) << Utf8(JoinCommandLine(arguments));
        for (size_t i = 0; i < arguments.size(); ++i) {
            EXPECT_EQ(split[i], HexOf(arguments[i])) << "argument " << i << " of " << Utf8(JoinCommandLine(arguments));
            EXPECT_EQ(crt[i], Hex(Ansi(arguments[i]).data(), Ansi(arguments[i]).size()))
                << "argument " << i << " of " << Utf8(JoinCommandLine(arguments));
        }
    }
}

// Where a copy of this program finds ffmpeg.exe, run in the given current folder.
struct FindCase {
    const char* name;
    bool besideIsFile;    // ffmpeg.exe beside the program: a file (true) or a folder (false)
    bool besideExists;    // anything named ffmpeg.exe beside the program
    bool inCurrentFolder;  // an ffmpeg.exe in the current folder
    bool expectBeside;     // the one beside the program is found (else the one on PATH)
};

TEST(FindFfmpeg, ProgramFolderThenPathNeverCurrentFolder) {
    // Clears the cached location so this process searches again. The answer is the ffmpeg.exe
    // found on PATH; it is the expected fallback and also the file copied into place.
    ResetFfmpegLocation();
    const std::wstring system = FindFfmpeg();
    ASSERT_FALSE(system.empty()) << "the test world has ffmpeg.exe on PATH";
    // Each case builds its own layout under a fresh temporary root. The program folder's name
    // holds a space.
    const FindCase cases[] = {
        {"beside the program wins", true, true, false, true},
        {"beside wins over current folder", true, true, true, true},
        {"a folder named ffmpeg.exe is ignored", false, true, false, false},
        {"current folder is never searched", true, false, true, false},
    };
    for (const FindCase& c : cases) {
        TempFolder root;
        const std::wstring programFolder = root / L"program dir";
        const std::wstring current = root / L"current";
        ASSERT_TRUE(CreateDirectoryW(programFolder.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(current.c_str(), nullptr));
        const std::wstring copy = programFolder + L"\\finder.exe";
        // A copy of this test program runs from programFolder, so its own folder is the one that
        // may hold ffmpeg.exe.
        ASSERT_TRUE(CopyFileW(ThisProgram().c_str(), copy.c_str(), FALSE));
        const std::wstring beside = programFolder + L"\\ffmpeg.exe";
        if (c.besideExists) {
            if (c.besideIsFile) {
                ASSERT_TRUE(CopyFileW(system.c_str(), beside.c_str(), FALSE));
            } else {
                // A folder bearing the file's name checks that the lookup needs a file and not
                // just an existing name.
                ASSERT_TRUE(CreateDirectoryW(beside.c_str(), nullptr));
            }
        }
        if (c.inCurrentFolder) {
            ASSERT_TRUE(CopyFileW(system.c_str(), (current + L"\\ffmpeg.exe").c_str(), FALSE));
        }

        // The child starts in the "current" folder with no environment changes. Its path is quoted
        // because its folder name holds a space.
        const std::string output = RunCapture(
            copy,
            L"\"" + copy + L"\" --gtest_also_run_disabled_tests --gtest_filter=ChildMode.DISABLED_PrintFfmpegLocation",
            current, {});
        const std::vector<std::string> found = LinesWith(output, "FOUND:");
        ASSERT_EQ(found.size(), 1u) << c.name << "\n" << output;
        // Paths are compared as hex of their UTF-16 units, so any difference in case or separators
        // fails.
        EXPECT_EQ(found[0], HexOf(c.expectBeside ? beside : system)) << c.name;
    }
}

TEST(FindFfmpeg, FoundPathIsKeptUntilReset) {
    ResetFfmpegLocation();
    const std::wstring first = FindFfmpeg();
    ASSERT_FALSE(first.empty());
    // The cache answers without searching: an emptied PATH does not change the answer.
    wchar_t saved[32767];
    // 32767 characters is the largest size of an environment variable. n is 0 when PATH is missing
    // or empty, and that decides below whether PATH is restored or deleted.
    const DWORD n = GetEnvironmentVariableW(L"PATH", saved, 32767);
    SetEnvironmentVariableW(L"PATH", L"");
    EXPECT_EQ(FindFfmpeg(), first);
    // Searched again, the system folder is not looked at when PATH does not name it.
    ResetFfmpegLocation();
    EXPECT_EQ(FindFfmpeg(), L"") << "found without PATH";
    // Restores PATH as it was, or removes it when n was 0, before the last search checks that the
    // first answer comes back.
    SetEnvironmentVariableW(L"PATH", n ? saved : nullptr);
    ResetFfmpegLocation();
    EXPECT_EQ(FindFfmpeg(), first);
}

TEST(StartFfmpegProcess, MissingProgramFailsWithSystemError) {
    FfmpegProcess process;
    TempFolder folder;
    // Cleared so that the code read after the call can only have been set by the failed start.
    SetLastError(0);
    EXPECT_FALSE(StartFfmpegProcess({folder / L"ffmpeg.exe", L"-version"}, process));
    const DWORD error = GetLastError();
    EXPECT_TRUE(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) << error;
    // A failed start must leave the process and both read ends empty.
    EXPECT_FALSE(process.process);
    EXPECT_FALSE(process.stdoutRead);
    EXPECT_FALSE(process.stderrRead);
    std::string out;
    // The run-to-completion form also reports a missing program as false; here one string serves
    // as both output buffers.
    EXPECT_FALSE(RunFfmpegToCompletion({folder / L"none.exe"}, &out, &out));
}

// A short run's pipes reach their end when its own child ends, even while another run started at
// the same moment goes on: no child holds another run's pipe ends.
TEST(StartFfmpegProcess, PipesOfConcurrentRunsAreNotShared) {
    const std::wstring ffmpeg = FindFfmpeg();
    ASSERT_FALSE(ffmpeg.empty());
    // A run meant to last about 120 seconds. -re makes ffmpeg read the 5-frames-per-second black
    // input in real time, and the null muxer discards the output, so this run is still alive while
    // the short run finishes.
    const std::vector<std::wstring> longRun = {ffmpeg, L"-hide_banner", L"-nostats", L"-re", L"-f", L"lavfi",
                                               L"-i", L"color=c=black:s=16x16:r=5:d=120", L"-f", L"null", L"-"};
    const std::vector<std::wstring> shortRun = {ffmpeg, L"-hide_banner", L"-version"};
    std::vector<FfmpegProcess> longOnes;
    // Six rounds give the two starts several chances to overlap. The event releases the starter
    // thread just as this thread begins its own start.
    for (int round = 0; round < 6; ++round) {
        FfmpegProcess other;
        FfmpegProcess mine;
        bool otherStarted = false;
        // The event is manual-reset, so once set it stays set for the rest of the round.
        ScopedHandle go(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        std::thread starter([&] {
            WaitForSingleObject(go.get(), INFINITE);
            otherStarted = StartFfmpegProcess(longRun, other);
        });
        SetEvent(go.get());
        ASSERT_TRUE(StartFfmpegProcess(shortRun, mine));
        starter.join();
        ASSERT_TRUE(otherStarted);

        // Read the short run to its end on a thread, allowing a generous time against a hang.
        std::string text;
        ScopedHandle ended(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        std::thread reader([&] {
            char chunk[4096];
            DWORD got = 0;
            while (ReadFile(mine.stdoutRead.get(), chunk, sizeof(chunk), &got, nullptr) && got > 0) text.append(chunk, got);
            SetEvent(ended.get());
        });
        const DWORD waited = WaitForSingleObject(ended.get(), 60000);
        TerminateProcess(other.process.get(), 1);  // lets a stuck reader finish
        WaitForSingleObject(other.process.get(), 30000);
        reader.join();
        EXPECT_EQ(waited, WAIT_OBJECT_0) << "round " << round << ": the short run's output never ended";
        EXPECT_NE(text.find("ffmpeg version"), std::string::npos);
        // After a hang the remaining rounds are skipped; the failure is already recorded.
        if (waited != WAIT_OBJECT_0) break;
    }
}

// A run holds only its own pipe ends and NUL: an inheritable handle of this process (here the
// write end of an unrelated pipe) is not held open by a long run.
TEST(StartFfmpegProcess, RunsInheritOnlyTheirOwnHandles) {
    const std::wstring ffmpeg = FindFfmpeg();
    ASSERT_FALSE(ffmpeg.empty());
    // An inheritable pipe made before the run starts. If the child inherited its write end, the
    // read below would not see the end of the pipe while ffmpeg runs.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    ScopedHandle read, write;
    ASSERT_TRUE(CreatePipe(read.put(), write.put(), &inherit, 0));
    FfmpegProcess run;
    ASSERT_TRUE(StartFfmpegProcess({ffmpeg, L"-hide_banner", L"-nostats", L"-re", L"-f", L"lavfi", L"-i",
                                    L"color=c=black:s=16x16:r=5:d=120", L"-f", L"null", L"-"},
                                   run));
    // This process's own write end is closed, so only a copy held by the child could keep the pipe
    // open.
    write.reset();
    ScopedHandle ended(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::thread reader([&] {
        char byte;
        DWORD got = 0;
        // Nothing is ever written to this pipe, so the loop ends only when ReadFile fails on a
        // pipe that has no writers left.
        while (ReadFile(read.get(), &byte, 1, &got, nullptr) && got > 0) {
        }
        SetEvent(ended.get());
    });
    // 30 seconds is well within the run's 120, so a timeout here means the child holds the write
    // end.
    const DWORD waited = WaitForSingleObject(ended.get(), 30000);
    TerminateProcess(run.process.get(), 1);
    WaitForSingleObject(run.process.get(), 30000);
    reader.join();
    EXPECT_EQ(waited, WAIT_OBJECT_0) << "the running ffmpeg holds a handle it was not given";
}

TEST(RunFfmpegToCompletion, ProbeCollectsStandardErrorWithCaps) {
    const std::wstring ffmpeg = FindFfmpeg();
    ASSERT_FALSE(ffmpeg.empty());
    TempFolder folder;
    // The clip's name holds Cyrillic letters and a space, so the path must survive quoting and
    // wide-character passing into ffmpeg.
    const std::wstring clip = folder / L"\u043a\u043b\u0438\u043f 1.mp4";
    std::string made;
    // One second of a 64x48 test pattern at 10 frames per second is encoded into the clip.
    // Standard error is kept in made for the message if the file is missing.
    ASSERT_TRUE(RunFfmpegToCompletion({ffmpeg, L"-hide_banner", L"-y", L"-f", L"lavfi", L"-i",
                                       L"testsrc=size=64x48:rate=10:duration=1", L"-pix_fmt", L"yuv420p", clip},
                                      nullptr, &made, 60000));
    ASSERT_NE(GetFileAttributesW(clip.c_str()), INVALID_FILE_ATTRIBUTES) << made;

    std::string out, err;
    // Given only an input, ffmpeg describes the stream on standard error and writes nothing to
    // standard output, and the test still expects true.
    ASSERT_TRUE(RunFfmpegToCompletion({ffmpeg, L"-hide_banner", L"-i", clip}, &out, &err, 60000));
    EXPECT_TRUE(out.empty());
    EXPECT_NE(err.find("Video:"), std::string::npos) << err;
    EXPECT_NE(err.find("64x48"), std::string::npos) << err;
    EXPECT_NE(err.find("Duration: 00:00:01"), std::string::npos) << err;

    std::string capped;
    // The last argument caps the collected standard error at 10 bytes, which must equal the first
    // 10 bytes of the uncapped run.
    ASSERT_TRUE(RunFfmpegToCompletion({ffmpeg, L"-hide_banner", L"-i", clip}, nullptr, &capped, 60000, 10));
    EXPECT_EQ(capped, err.substr(0, 10));

    // Standard output: the raw frame bytes of one 64x48 BGRA frame.
    std::string frame;
    // With -loglevel error, a single frame and rawvideo sent to "-", standard output carries only
    // pixel bytes.
    ASSERT_TRUE(RunFfmpegToCompletion({ffmpeg, L"-hide_banner", L"-loglevel", L"error", L"-i", clip, L"-frames:v",
                                       L"1", L"-f", L"rawvideo", L"-pix_fmt", L"bgra", L"-"},
                                      &frame, nullptr, 60000));
    // 64 x 48 pixels x 4 bytes = 12288 bytes.
    EXPECT_EQ(frame.size(), 64u * 48u * 4u);
}

TEST(RunFfmpegToCompletion, TimeLimitEndsALongRun) {
    const std::wstring ffmpeg = FindFfmpeg();
    ASSERT_FALSE(ffmpeg.empty());
    std::string err;
    const auto start = std::chrono::steady_clock::now();
    // -re holds the 90-second input to real time, so only the 1500 ms limit can end the run early,
    // and the call still returns true.
    ASSERT_TRUE(RunFfmpegToCompletion({ffmpeg, L"-hide_banner", L"-re", L"-f", L"lavfi", L"-i",
                                       L"color=c=black:s=16x16:r=5:d=90", L"-f", L"null", L"-"},
                                      nullptr, &err, 1500));
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    // 45 seconds leaves wide room over the 1.5-second limit on a slow machine, yet still fails a
    // run that went its full 90 seconds.
    EXPECT_LT(seconds, 45) << "a 90-second run was not ended by its 1.5-second limit";
    EXPECT_NE(err.find("lavfi"), std::string::npos) << "what arrived before the end is kept: " << err;
}
