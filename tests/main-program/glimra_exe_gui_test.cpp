// ZAV-Glimra.exe as a user starts it: command lines, exit codes, windows and saved placement.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/settings.h"
#include "main-program/browser/browser_window.h"
#include "main-program/viewer/viewer_window.h"
#include "tests/support/test_paths.h"
#include "tests/support/window_driver.h"

namespace {

std::wstring Glimra() { return ProgramPath(L"ZAV-Glimra.exe"); }

void SetDword(const wchar_t* name, DWORD value) {
    RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, name, REG_DWORD, &value, sizeof(value));
}

void SetString(const wchar_t* name, const std::wstring& value) {
    RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, name, REG_SZ, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

DWORD GetDword(const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    return value;
}

// WM_GETTEXT itself: GetWindowText does not ask a control of another process for its text.
std::wstring ChildText(HWND parent, int id) {
    wchar_t text[2048] = {};
    SendMessageTimeoutW(GetDlgItem(parent, id), WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(text), SMTO_BLOCK, 5000,
                        nullptr);
    return text;
}

struct SeenWindows {
    DWORD pid;
    std::vector<std::wstring> classes;  // visible windows, and windows of the program's own classes
};

BOOL CALLBACK CollectProcessWindows(HWND hwnd, LPARAM lParam) {
    auto* seen = reinterpret_cast<SeenWindows*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != seen->pid) return TRUE;
    wchar_t name[128] = {};
    GetClassNameW(hwnd, name, 128);
    const bool ours = lstrcmpW(name, kViewerClass) == 0 || lstrcmpW(name, kBrowserClass) == 0;
    if ((ours || IsWindowVisible(hwnd)) &&
        std::find(seen->classes.begin(), seen->classes.end(), name) == seen->classes.end()) {
        seen->classes.push_back(name);
    }
    return TRUE;
}

// Watches the process's top-level windows for as long as it runs (or until the time is up) and
// returns the classes seen, with the exit code (-1 when it did not end).
std::vector<std::wstring> WindowsWhileRunning(ChildProgram& p, DWORD timeoutMs, int& exitCode) {
    SeenWindows seen{p.Id(), {}};
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    exitCode = -1;
    while (GetTickCount64() < end) {
        EnumWindows(CollectProcessWindows, reinterpret_cast<LPARAM>(&seen));
        exitCode = p.Wait(5);
        if (exitCode != -1) break;
    }
    return seen.classes;
}

std::wstring Joined(const std::vector<std::wstring>& names) {
    std::wstring text;
    for (const std::wstring& n : names) text += n + L" ";
    return text;
}

class GlimraExeTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
        SetDword(L"ViewerWindowed", 1);
        SetDword(L"ViewMax", 0);
    }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey); }

    // The browser shows the folder in its address bar and title, and the selected file's name in
    // the status line (whose window text carries its three parts).
    static void ExpectBrowser(ChildProgram& p, const std::wstring& folder, const std::wstring& selectName) {
        HWND browser = p.FindWindowOfClass(kBrowserClass);
        ASSERT_NE(browser, nullptr);
        for (int i = 0; i < 100 && ChildText(browser, kAddressId) != folder; ++i) Sleep(50);
        EXPECT_EQ(ChildText(browser, kAddressId), folder);
        EXPECT_EQ(WindowText(browser), folder + L" \u2014 ZAV Glimra");
        if (!selectName.empty()) {
            std::wstring status = ChildText(browser, kStatusId);
            EXPECT_EQ(status.substr(status.rfind(L'\t') + 1), selectName);
        }
        PostMessageW(browser, WM_CLOSE, 0, 0);
        EXPECT_EQ(p.Wait(10000), 0);
    }

    TempFolder dir_;
};

}  // namespace

TEST_F(GlimraExeTest, SwitchesEndWithoutAWindow) {
    struct Case {
        const wchar_t* args;
        int exitCode;
    } cases[] = {
        {L"-x", 0},
        {L"--bogus", 0},
        // Registration is not available yet: each switch reports failure.
        {L"--register", 1},
        {L"/register", 1},
        {L"--unregister", 1},
        {L"/no-edit-verb", 1},
    };
    for (const Case& c : cases) {
        ChildProgram p(Glimra(), c.args);
        ASSERT_TRUE(p.Started());
        // Watched while the process runs, not after it has gone.
        int exitCode = -1;
        const std::vector<std::wstring> windows = WindowsWhileRunning(p, 20000, exitCode);
        EXPECT_EQ(exitCode, c.exitCode) << c.args;
        EXPECT_TRUE(windows.empty()) << c.args << ": " << Joined(windows);
    }
    // The watch does see a window that a start shows (a picture opens the viewer).
    ASSERT_TRUE(CopyFixture(L"viewer\\red.jpg", dir_.path(), L"r.jpg"));
    ChildProgram viewer(Glimra(), dir_ / L"r.jpg");
    HWND window = viewer.FindWindowOfClass(kViewerClass);
    ASSERT_NE(window, nullptr);
    int exitCode = -1;
    const std::vector<std::wstring> windows = WindowsWhileRunning(viewer, 300, exitCode);
    EXPECT_NE(std::find(windows.begin(), windows.end(), std::wstring(kViewerClass)), windows.end()) << Joined(windows);
    PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(viewer.Wait(10000), 0);
}

TEST_F(GlimraExeTest, FolderWithSpacesUnquotedOpensTheBrowserOnIt) {
    std::wstring folder = dir_ / L"My Pictures";
    CreateDirectoryW(folder.c_str(), nullptr);
    ChildProgram p(Glimra(), folder + L"  ");
    ExpectBrowser(p, folder, L"");
}

TEST_F(GlimraExeTest, FolderNamedLikeAPictureOpensTheBrowser) {
    std::wstring folder = dir_ / L"holiday.jpg";
    CreateDirectoryW(folder.c_str(), nullptr);
    ChildProgram p(Glimra(), L"\"" + folder + L"\"");
    ExpectBrowser(p, folder, L"");
}

TEST_F(GlimraExeTest, MissingPathOpensTheBrowserOnTheStartFolder) {
    SetString(L"LastFolder", dir_.path());
    // A fixed start folder that no longer exists falls back to the last folder.
    SetDword(L"StartFolderMode", 1);
    SetString(L"StartFolder", dir_ / L"deleted");
    ChildProgram p(Glimra(), L"\"" + (dir_ / L"nothing here.jpg") + L"\"");
    ExpectBrowser(p, dir_.path(), L"");
}

TEST_F(GlimraExeTest, EnterInTheViewerOpensTheBrowserOnThePicture) {
    std::wstring folder = dir_ / L"a b";
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFixture(L"viewer\\red.jpg", folder, L"my picture.jpg"));
    std::wstring picture = folder + L"\\my picture.jpg";
    ChildProgram p(Glimra(), picture);  // unquoted, with spaces
    HWND viewer = p.FindWindowOfClass(kViewerClass);
    ASSERT_NE(viewer, nullptr);
    HWND canvas = FindWindowExW(viewer, nullptr, kCanvasClass, nullptr);
    ASSERT_NE(canvas, nullptr);
    // The title says which file is open (the list of one picture shows no position).
    for (int i = 0; i < 100 && WindowText(viewer) != L"my picture.jpg \u2014 ZAV Glimra"; ++i) Sleep(50);
    EXPECT_EQ(WindowText(viewer), L"my picture.jpg \u2014 ZAV Glimra");
    PostMessageW(canvas, WM_KEYDOWN, VK_RETURN, 0);
    ExpectBrowser(p, folder, L"my picture.jpg");
}

TEST_F(GlimraExeTest, WindowedViewerPlacementSurvivesARestart) {
    ASSERT_TRUE(CopyFixture(L"viewer\\green.jpg", dir_.path(), L"g.jpg"));
    SetDword(L"ViewX", 100);
    SetDword(L"ViewY", 120);
    SetDword(L"ViewW", 700);
    SetDword(L"ViewH", 500);
    {
        ChildProgram p(Glimra(), dir_ / L"g.jpg");
        HWND viewer = p.FindWindowOfClass(kViewerClass);
        ASSERT_NE(viewer, nullptr);
        RECT r;
        GetWindowRect(viewer, &r);
        EXPECT_EQ(r.left, 100);
        EXPECT_EQ(r.top, 120);
        EXPECT_EQ(r.right - r.left, 700);
        EXPECT_EQ(r.bottom - r.top, 500);
        SetWindowPos(viewer, nullptr, 150, 160, 640, 480, SWP_NOZORDER | SWP_NOACTIVATE);
        PostMessageW(viewer, WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_EQ(p.Wait(10000), 0);
    }
    EXPECT_EQ(GetDword(L"ViewX"), 150u);
    EXPECT_EQ(GetDword(L"ViewY"), 160u);
    EXPECT_EQ(GetDword(L"ViewW"), 640u);
    EXPECT_EQ(GetDword(L"ViewH"), 480u);
    EXPECT_EQ(GetDword(L"ViewMax"), 0u);
    ChildProgram again(Glimra(), dir_ / L"g.jpg");
    HWND viewer = again.FindWindowOfClass(kViewerClass);
    ASSERT_NE(viewer, nullptr);
    RECT r;
    GetWindowRect(viewer, &r);
    EXPECT_EQ(r.left, 150);
    EXPECT_EQ(r.top, 160);
    PostMessageW(viewer, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(again.Wait(10000), 0);
}

TEST_F(GlimraExeTest, APlacementOffEveryMonitorFallsBackToTheDefault) {
    ASSERT_TRUE(CopyFixture(L"viewer\\green.jpg", dir_.path(), L"g.jpg"));
    SetDword(L"ViewX", 50000);
    SetDword(L"ViewY", 50000);
    ChildProgram p(Glimra(), dir_ / L"g.jpg");
    HWND viewer = p.FindWindowOfClass(kViewerClass);
    ASSERT_NE(viewer, nullptr);
    RECT r;
    GetWindowRect(viewer, &r);
    EXPECT_LT(r.left, 1280);
    EXPECT_LT(r.top, 1024);
    PostMessageW(viewer, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(p.Wait(10000), 0);
}

TEST_F(GlimraExeTest, BackspaceInTheListGoesUpThroughTheShortcutTable) {
    std::wstring folder = dir_ / L"a";
    CreateDirectoryW(folder.c_str(), nullptr);
    ChildProgram p(Glimra(), L"\"" + folder + L"\"");
    HWND browser = p.FindWindowOfClass(kBrowserClass);
    ASSERT_NE(browser, nullptr);
    auto waitFor = [&](auto condition) {
        for (int i = 0; i < 100 && !condition(); ++i) Sleep(50);
        return condition();
    };
    ASSERT_TRUE(waitFor([&] { return ChildText(browser, kAddressId) == folder; }));
    // In the list the shortcut table turns Backspace into "up".
    // Real key presses (posted key messages from another process skip the shortcut table here).
    SetForegroundWindow(browser);
    Sleep(300);
    INPUT keys[2] = {};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = VK_BACK;
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
    ASSERT_TRUE(waitFor([&] { return ChildText(browser, kAddressId) == dir_.path(); }));
    EXPECT_EQ(WindowText(browser), dir_.path() + L" \u2014 ZAV Glimra");
    PostMessageW(browser, WM_CLOSE, 0, 0);
    EXPECT_EQ(p.Wait(10000), 0);
}

// The first picture reaches the screen by itself, windowed and full screen: the test sends no
// input and asks for no repaint; it only reads the screen.
TEST_F(GlimraExeTest, FirstPictureReachesTheScreenWithoutAnyInput) {
    ASSERT_TRUE(CopyFixture(L"viewer\\magenta-1600x1200.jpg", dir_.path(), L"photo.jpg"));
    for (DWORD windowed : {1u, 0u}) {
        SCOPED_TRACE(windowed ? "windowed" : "full screen");
        SetDword(L"ViewerWindowed", windowed);
        ChildProgram p(Glimra(), dir_ / L"photo.jpg");
        HWND viewer = p.FindWindowOfClass(kViewerClass);
        ASSERT_NE(viewer, nullptr);
        HWND drawing = windowed ? FindWindowExW(viewer, nullptr, kCanvasClass, nullptr) : viewer;
        ASSERT_NE(drawing, nullptr);
        RECT rc;
        GetClientRect(drawing, &rc);
        COLORREF seen = 0;
        for (int i = 0; i < 100; ++i) {
            seen = ScreenPixel(drawing, rc.right / 2, rc.bottom / 2);
            if (ColourNear(seen, RGB(255, 0, 255))) break;
            Sleep(50);
        }
        EXPECT_TRUE(ColourNear(seen, RGB(255, 0, 255))) << std::hex << seen;
        PostMessageW(viewer, WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_EQ(p.Wait(10000), 0);
    }
}
