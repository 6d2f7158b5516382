// The diagnostics log. The switch is read once per process, so the real appends are made by this
// same test program started again as a child with ZAV_LOG (and a private TMP folder) set; the
// parent then reads the file back. The line format is also checked directly.
#include <gtest/gtest.h>
#include <windows.h>

#include <cwctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/exe_path.h"
#include "common/log.h"
#include "tests/support/test_paths.h"

namespace {

// The first call, given no buffer, returns the size needed including the terminator, so zero means
// failure. Only a not-found error gives nullopt; any other failure reads as an empty value. The
// second call returns the count without the terminator, and resize trims the spare slot: "1" needs
// 2, gets 1, leaving "1".
std::optional<std::wstring> Env(const wchar_t* name) {
    DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0) return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional(std::wstring());
    std::wstring value(needed, L'\0');
    DWORD got = GetEnvironmentVariableW(name, value.data(), needed);
    value.resize(got);
    return value;
}

// Sets (or removes, for nullopt) an environment variable for the life of the object.
class EnvOverride {
public:
    // The old value is captured before the new one is set, so the destructor can put it back; a
    // nullopt value deletes the variable.
    EnvOverride(const wchar_t* name, std::optional<std::wstring> value) : name_(name), old_(Env(name)) {
        SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
    }
    // Restores the captured value, or deletes the variable again if it was unset before. Copying
    // is deleted so that the restore happens exactly once.
    ~EnvOverride() { SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; every caller here passes a
    // string literal.
    const wchar_t* name_;
    std::optional<std::wstring> old_;
};

// The process id, tick count and counter together keep markers distinct across runs and across
// calls in one run, so lines in the shared log file can be told apart.
std::wstring NewMarker() {
    static int counter = 0;
    return L"zavlogmark-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64()) + L"-" +
           std::to_wstring(++counter);
}

// Runs the child test of this program with the given log switch and mode; returns its exit code.
DWORD RunChild(std::optional<std::wstring> zavLog, const std::wstring& mode, const std::wstring& marker,
               const std::wstring* tempFolder) {
    // These overrides last until RunChild returns. CreateProcessW with a null environment hands
    // the child the parent's current block, so the child sees them, and they are undone after the
    // wait.
    EnvOverride log(L"ZAV_LOG", zavLog);
    EnvOverride m(L"ZAV_LOG_TEST_MODE", mode);
    EnvOverride k(L"ZAV_LOG_TEST_MARKER", marker);
    // TMP and TEMP are overridden only when a folder is given; with nullptr the child writes to
    // the real temporary folder.
    std::optional<EnvOverride> tmp, temp;
    if (tempFolder) {
        tmp.emplace(L"TMP", *tempFolder);
        temp.emplace(L"TEMP", *tempFolder);
    }
    // The child is this same executable limited to the LogChild tests; the path is quoted so
    // spaces in it survive.
    std::wstring command = L"\"" + GetExePath() + L"\" --gtest_filter=LogChild.*";
    // The NUL handle is made inheritable, and bInheritHandles is TRUE below, so the child can use
    // it for all three standard handles and its console output is discarded.
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                             nullptr);
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nul;
    si.hStdOutput = nul;
    si.hStdError = nul;
    PROCESS_INFORMATION pi = {};
    const BOOL started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    // The parent's copy is closed once the child has started; the child holds its own inherited
    // copy.
    if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
    // Both failure codes are nonzero, so tests asserting an exit code of 0 fail when the child
    // cannot start or does not finish.
    if (!started) return 0xDEAD;
    DWORD code = 0xBEEF;
    // Waits up to 60 seconds; on a timeout, code keeps its nonzero initial value.
    if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

// nullopt when the file cannot be opened. The tests use this to detect that no log file was
// created.
std::optional<std::vector<char>> ReadBytes(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file as UTF-16LE text split at CR LF; each line keeps no terminator.
std::vector<std::wstring> SplitLines(const std::vector<char>& bytes) {
    // Two bytes make one little-endian UTF-16 code unit; an odd trailing byte is dropped.
    std::wstring text(bytes.size() / 2, L'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    std::vector<std::wstring> lines;
    size_t start = 0;
    // "a\r\nb\r\n" yields "a" and "b"; an empty line between two CR LF pairs is kept as an empty
    // string.
    for (size_t at; (at = text.find(L"\r\n", start)) != std::wstring::npos; start = at + 2)
        lines.push_back(text.substr(start, at - start));
    if (start < text.size()) lines.push_back(text.substr(start));  // an unterminated tail
    return lines;
}

std::vector<std::wstring> LinesWith(const std::vector<std::wstring>& lines, const std::wstring& marker) {
    std::vector<std::wstring> found;
    for (const auto& l : lines)
        if (l.find(marker) != std::wstring::npos) found.push_back(l);
    return found;
}

// Splits "%8u [%04u] message" into its parts; false when the line does not have that shape.
bool ParseLine(const std::wstring& line, unsigned long long& tick, unsigned& tag, std::wstring& message) {
    // Worked example: "      42 [0042] hi" skips six spaces, so digitsStart is 6 and i stops at 8.
    // "4294967295 [9999] x" has digitsStart 0 and i at 10, which is allowed because wide numbers
    // carry no padding.
    size_t i = 0;
    while (i < line.size() && line[i] == L' ') ++i;
    const size_t digitsStart = i;
    while (i < line.size() && iswdigit(line[i])) ++i;
    if (i == digitsStart) return false;
    // Right-aligned in eight columns, or wider with no padding at all.
    if (i < 8 || (i > 8 && digitsStart != 0)) return false;
    tick = std::stoull(line.substr(digitsStart, i - digitsStart));
    // After the digits it needs eight more characters: " [", four digits, then "] ". The message
    // is everything after that, possibly empty.
    if (line.size() < i + 8 || line.compare(i, 2, L" [") != 0 || line.compare(i + 6, 2, L"] ") != 0) return false;
    for (size_t d = i + 2; d < i + 6; ++d)
        if (!iswdigit(line[d])) return false;
    tag = static_cast<unsigned>(std::stoul(line.substr(i + 2, 4)));
    message = line.substr(i + 8);
    return true;
}

}  // namespace

// The child side: does nothing unless started by the tests below.
TEST(LogChild, AppendsMarkedLines) {
    // Without a marker the test skips, so a normal run of the whole suite does nothing here.
    const auto marker = Env(L"ZAV_LOG_TEST_MARKER");
    if (!marker || marker->empty()) GTEST_SKIP() << "runs only as a child of the log tests";
    const std::wstring mode = Env(L"ZAV_LOG_TEST_MODE").value_or(L"");
    // Four threads of 50 lines each make the 200 lines counted by ThreadsAppendWholeLines.
    if (mode == L"threads") {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < 50; ++i)
                    Log(L"%s thread=%d line=%d tid=%lu", marker->c_str(), t, i, GetCurrentThreadId());
            });
        for (auto& th : threads) th.join();
    } else if (mode == L"long") {
        // 3000 characters, well past the 1023-character cut that LongMessagesAreCut checks.
        const std::wstring body(3000, L'x');
        Log(L"%s %s", marker->c_str(), body.c_str());
    } else {
        // Non-ASCII text checks that the file stores UTF-16 rather than a narrowed form.
        Log(L"%s Привет %d tid=%lu", marker->c_str(), 42, GetCurrentThreadId());
    }
}

// The tick is right-aligned in eight columns, or printed wider with no padding. The tag is the
// thread value modulo 10000, zero-padded to four digits: 123456 gives 3456 and 20000 gives 0000.
TEST(LogLine, Format) {
    struct Case {
        unsigned tick, thread;
        const wchar_t* message;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {42, 10042, L"hi", L"      42 [0042] hi\r\n"},
        {0, 0, L"", L"       0 [0000] \r\n"},
        {12345678, 123456, L"Привет", L"12345678 [3456] Привет\r\n"},
        {4294967295u, 9999, L"x", L"4294967295 [9999] x\r\n"},
        {7, 20000, L"50% done %s", L"       7 [0000] 50% done %s\r\n"},  // the message is text, not a format
    };
    for (const Case& c : cases) EXPECT_EQ(FormatLogLine(c.tick, c.thread, c.message), c.expected);

    // A 5000-character message keeps only its first 1023 characters.
    const std::wstring longMessage(5000, L'y');
    const std::wstring line = FormatLogLine(99999999, 1, longMessage.c_str());
    EXPECT_EQ(line, L"99999999 [0001] " + std::wstring(1023, L'y') + L"\r\n");
    // The length bound still holds with the widest tick and thread values.
    EXPECT_LE(FormatLogLine(4294967295u, 4294967295u, longMessage.c_str()).size(), 1200u);
}

// GetTempPathW returns the length without the terminator, and the path it returns ends in a
// backslash, so the file name is simply appended.
TEST(LogFile, PathIsInTheTemporaryFolder) {
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(LogFilePath(), std::wstring(temp, n) + L"zav-glimra.log");
}

// 13 is the length of "\\log_test.exe".
TEST(ExePath, NamesThisProgram) {
    const std::wstring path = GetExePath();
    ASSERT_GT(path.size(), 13u);
    EXPECT_EQ(_wcsicmp(path.substr(path.size() - 13).c_str(), L"\\log_test.exe"), 0) << testing::PrintToString(path);
    EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetExeFolder() + L"\\log_test.exe", path.substr(0, path.size() - 13) + L"\\log_test.exe");
    EXPECT_EQ(GetExeFolder().size(), path.size() - 13);
    EXPECT_NE(GetExeFolder().back(), L'\\');
}

// Only a first character "1" switches the log on; the file appears only then.
TEST(LogFile, SwitchDecidesWhetherAnythingIsWritten) {
    struct Case {
        std::optional<std::wstring> value;
        bool on;
    };
    const Case cases[] = {
        {L"1", true}, {L"10", true}, {L"1abc", true}, {L"0", false},
        {L"true", false}, {L"", false}, {L" 1", false}, {std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? "ZAV_LOG=\"" + testing::PrintToString(*c.value) + "\"" : std::string("ZAV_LOG unset"));
        // Each case gets a fresh folder, so a file left by one case cannot count for another.
        TempFolder folder;
        const std::wstring marker = NewMarker();
        // The child runs with a marker set, so it does not skip; exit code 0 means its test
        // passed.
        ASSERT_EQ(RunChild(c.value, L"", marker, &folder.path()), 0u);
        const auto bytes = ReadBytes(folder / L"zav-glimra.log");
        if (!c.on) {
            EXPECT_FALSE(bytes.has_value());
            continue;
        }
        ASSERT_TRUE(bytes.has_value());
        // A fresh file: exactly one UTF-16LE line, no byte-order mark.
        ASSERT_GE(bytes->size(), 2u);
        EXPECT_FALSE(static_cast<unsigned char>((*bytes)[0]) == 0xFF && static_cast<unsigned char>((*bytes)[1]) == 0xFE);
        const auto lines = SplitLines(*bytes);
        ASSERT_EQ(lines.size(), 1u);
        // Two bytes per character plus CR LF: a 30-character line must give exactly 64 bytes, so
        // nothing follows the terminator.
        EXPECT_EQ(bytes->size(), (lines[0].size() + 2) * 2);  // ends with CR LF
        unsigned long long tick = 0;
        unsigned tag = 0;
        std::wstring message;
        ASSERT_TRUE(ParseLine(lines[0], tick, tag, message)) << testing::PrintToString(lines[0]);
        const size_t tidAt = message.find(L" tid=");
        ASSERT_NE(tidAt, std::wstring::npos);
        EXPECT_EQ(message.substr(0, tidAt), marker + L" Привет 42");
        // The tag is the child's thread id modulo 10000.
        EXPECT_EQ(tag, std::stoul(message.substr(tidAt + 5)) % 10000);
    }
}

TEST(LogFile, LongMessagesAreCut) {
    TempFolder folder;
    const std::wstring marker = NewMarker();
    ASSERT_EQ(RunChild(L"1", L"long", marker, &folder.path()), 0u);
    const auto bytes = ReadBytes(folder / L"zav-glimra.log");
    ASSERT_TRUE(bytes.has_value());
    const auto lines = SplitLines(*bytes);
    ASSERT_EQ(lines.size(), 1u);
    unsigned long long tick = 0;
    unsigned tag = 0;
    std::wstring message;
    ASSERT_TRUE(ParseLine(lines[0], tick, tag, message));
    EXPECT_EQ(message.size(), 1023u);
    // The 1023 characters include the marker and its space, so the number of x characters is what
    // remains after them.
    EXPECT_EQ(message, marker + L" " + std::wstring(1023 - marker.size() - 1, L'x'));
}

// Lines from several threads come out whole, one per call, none lost.
TEST(LogFile, ThreadsAppendWholeLines) {
    TempFolder folder;
    const std::wstring marker = NewMarker();
    ASSERT_EQ(RunChild(L"1", L"threads", marker, &folder.path()), 0u);
    const auto bytes = ReadBytes(folder / L"zav-glimra.log");
    ASSERT_TRUE(bytes.has_value());
    const auto lines = SplitLines(*bytes);
    // 4 threads × 50 lines each.
    ASSERT_EQ(lines.size(), 200u);
    std::vector<int> seen(200, 0);
    for (const auto& line : lines) {
        unsigned long long tick = 0;
        unsigned tag = 0;
        std::wstring message;
        ASSERT_TRUE(ParseLine(line, tick, tag, message)) << testing::PrintToString(line);
        // " thread=T line=I tid=N" after the marker
        const size_t tAt = message.find(L" thread="), iAt = message.find(L" line="), idAt = message.find(L" tid=");
        ASSERT_EQ(message.substr(0, tAt), marker);
        ASSERT_TRUE(iAt != std::wstring::npos && idAt != std::wstring::npos);
        const int t = std::stoi(message.substr(tAt + 8));
        const int i = std::stoi(message.substr(iAt + 6));
        const unsigned long tid = std::stoul(message.substr(idAt + 5));
        ASSERT_TRUE(t >= 0 && t < 4 && i >= 0 && i < 50);
        // t*50+i is unique for each call, so each slot counting exactly 1 shows no line was lost
        // or doubled.
        ++seen[t * 50 + i];
        EXPECT_EQ(tag, tid % 10000);
    }
    for (int count : seen) EXPECT_EQ(count, 1);
}

// Without a TMP override the line lands in the shared file that other programs append to as
// well: only the line with this run's marker is looked at.
TEST(LogFile, AppendsToTheSharedFileInTheTemporaryFolder) {
    const std::wstring marker = NewMarker();
    ASSERT_EQ(RunChild(L"1", L"", marker, nullptr), 0u);
    const auto bytes = ReadBytes(LogFilePath());
    ASSERT_TRUE(bytes.has_value());
    const auto mine = LinesWith(SplitLines(*bytes), marker);
    ASSERT_EQ(mine.size(), 1u);
    unsigned long long tick = 0;
    unsigned tag = 0;
    std::wstring message;
    ASSERT_TRUE(ParseLine(mine[0], tick, tag, message)) << testing::PrintToString(mine[0]);
    // rfind at position 0 is a starts-with test, since other programs' lines and the tid value
    // follow.
    EXPECT_EQ(message.rfind(marker + L" Привет 42 tid=", 0), 0u);
}
