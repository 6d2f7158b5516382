// Starting the picture editor from the built programs' folder, and the warning when it is missing.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

#include "common/app_identity.h"
#include "common/companion_launch.h"
#include "common/exe_path.h"
#include "tests/support/test_paths.h"
#include "tests/support/window_driver.h"

namespace {

// A copy of this program named as a companion records its command line beside itself and ends.
const bool kRecorded = [] {
    // This runs during static initialisation, before any test. When the executable runs under one
    // of the two companion file names, it writes its whole command line as raw UTF-16 bytes to
    // "<exe>.args" and exits. Under any other name it returns false and the tests run.
    const std::wstring exe = GetExePath();
    // If the path has no backslash, find_last_of gives npos, and npos plus 1 wraps to 0. The whole
    // path is then taken as the name.
    const std::wstring name = exe.substr(exe.find_last_of(L'\\') + 1);
    if (name != L"ZAV-Retusa.exe" && name != L"ZAV-Klipora.exe") return false;
    const std::wstring line = GetCommandLineW();
    std::ofstream out((exe + L".args").c_str(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(line.data()), static_cast<std::streamsize>(line.size() * sizeof(wchar_t)));
    out.close();
    // ExitProcess does not run the destructors of locals, so the file is closed explicitly above
    // to get its bytes written first.
    ExitProcess(0);
}();

// Reads a file written by the recorder as UTF-16. A missing or still-empty file gives an empty
// string, which the polling below treats as not written yet. An odd trailing byte is dropped by
// the division.
std::wstring ReadWide(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

// Gives the folder of the built companion programs, cut from the path that ProgramPath gives for
// the picture editor.
std::wstring BinFolder() {
    const std::wstring exe = ProgramPath(L"ZAV-Retusa.exe");
    return exe.substr(0, exe.find_last_of(L'\\'));
}

TEST(CompanionLaunch, NamesAndWarnings) {
    EXPECT_STREQ(CompanionExeName(Companion::PictureEditor), L"ZAV-Retusa.exe");
    EXPECT_STREQ(CompanionExeName(Companion::VideoEditor), L"ZAV-Klipora.exe");
    EXPECT_STREQ(CompanionMissingText(Companion::PictureEditor),
                 L"Не найден ZAV-Retusa.exe.\nОн должен лежать в одной папке с программой.");
    EXPECT_STREQ(CompanionMissingText(Companion::VideoEditor),
                 L"Не найден ZAV-Klipora.exe.\nОн должен лежать в одной папке с программой.");
}

// The empty temporary folder holds no companion. MessageBoxAnswerer answers the warning with OK
// and keeps its text for the comparison.
TEST(CompanionLaunch, AMissingProgramIsReportedAndNothingStarts) {
    TempFolder empty;
    for (Companion which : {Companion::PictureEditor, Companion::VideoEditor}) {
        MessageBoxAnswerer answer(IDOK);
        EXPECT_FALSE(LaunchCompanion(nullptr, which, L"C:\\picture.jpg", empty.path()));
        EXPECT_EQ(answer.Text(), CompanionMissingText(which));
    }
}

TEST(CompanionLaunch, TheCompanionGetsThePathInQuotes) {
    TempFolder folder;
    const std::wstring picture = L"C:\\папка с пробелом\\снимок.png";
    for (Companion which : {Companion::PictureEditor, Companion::VideoEditor}) {
        const std::wstring copy = folder / CompanionExeName(which);
        // Copies this test program under the companion's file name, so the launch starts the
        // recorder above instead of the real editor.
        ASSERT_TRUE(CopyFileW(GetExePath().c_str(), copy.c_str(), FALSE));
        ASSERT_TRUE(LaunchCompanion(nullptr, which, picture, folder.path()));
        std::wstring line;
        // Polls for up to 20 seconds while pumping messages, until the args file has content.
        EXPECT_TRUE(PumpUntil([&] { return !(line = ReadWide(copy + L".args")).empty(); }, 20000));
        // Whatever form the program's own name takes, the argument is the path in double quotes.
        ASSERT_GE(line.size(), picture.size() + 2);
        EXPECT_EQ(line.substr(line.size() - picture.size() - 2), L"\"" + picture + L"\"") << line;
        // Deletion is retried for up to 5 seconds, because the started copy may still be ending
        // and holding its file.
        PumpUntil([&] { return DeleteFileW(copy.c_str()) != FALSE; }, 5000);
    }
}

TEST(CompanionLaunch, TheEditorsStartUnderTheirNames) {
    struct Case {
        Companion which;
        const wchar_t* windowClass;
        const wchar_t* title;
    } cases[] = {
        {Companion::PictureEditor, L"ZAVRetusaWindow", kRetusaName},
        {Companion::VideoEditor, L"KPMainWindow", kKliporaName},
    };
    for (const Case& c : cases) {
        // This fails early when the window class is already open. Otherwise FindWindowW could find
        // the old window instead of the newly started one.
        ASSERT_EQ(FindWindowW(c.windowClass, nullptr), nullptr) << "already open: " << c.title;
        ASSERT_TRUE(LaunchCompanion(nullptr, c.which, L"C:\\picture.jpg", BinFolder()));
        HWND editor = nullptr;
        EXPECT_TRUE(PumpUntil([&] { return (editor = FindWindowW(c.windowClass, nullptr)) != nullptr; }, 20000));
        if (!editor) continue;
        EXPECT_EQ(WindowText(editor), c.title);
        DWORD pid = 0;
        GetWindowThreadProcessId(editor, &pid);
        EXPECT_NE(pid, GetCurrentProcessId());
        // The process is opened before WM_CLOSE is posted, so it can still be waited on. If it has
        // not ended within 10 seconds, it is terminated.
        HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
        PostMessageW(editor, WM_CLOSE, 0, 0);
        if (process) {
            if (WaitForSingleObject(process, 10000) != WAIT_OBJECT_0) TerminateProcess(process, 1);
            CloseHandle(process);
        }
    }
}

}  // namespace
