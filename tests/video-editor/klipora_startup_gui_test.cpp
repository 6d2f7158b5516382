// ZAV Klipora started as a program: without ffmpeg it says so and never opens its window; with
// ffmpeg it opens the main window, and an argument that is a folder leaves it empty.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/test_paths.h"
#include "tests/support/window_driver.h"

namespace {

// Sets an environment variable of this process (inherited by children) for the scope.
class ScopedVariable {
public:
    // Saves the current value first so that the destructor can restore it. Called with no buffer,
    // GetEnvironmentVariableW returns the size needed including the terminating zero, and 0 when
    // the variable is absent.
    ScopedVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
        const DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
        had_ = n > 0;
        if (had_) {
            old_.resize(n);
            // The second call returns the length without the terminator, so the string is trimmed
            // to just the value's characters.
            old_.resize(GetEnvironmentVariableW(name, old_.data(), n));
        }
        SetEnvironmentVariableW(name, value.c_str());
    }
    // Passing nullptr deletes the variable, so one that did not exist before is removed again
    // rather than left set to the test's value.
    ~ScopedVariable() { SetEnvironmentVariableW(name_, had_ ? old_.c_str() : nullptr); }

private:
    // Only the pointer is kept, so the name must outlive the object; every caller here passes a
    // string literal.
    const wchar_t* name_;
    std::wstring old_;
    bool had_ = false;
};

struct OtherBox {
    HWND hwnd = nullptr;
    std::wstring caption;
    std::wstring text;
};

// A message box (#32770) of another process, waiting up to the timeout.
OtherBox FindBoxOf(DWORD processId, DWORD timeoutMs) {
    OtherBox box;
    const DWORD start = GetTickCount();
    // Polls about every 100 ms. Unsigned subtraction of tick counts still gives the elapsed time
    // when GetTickCount wraps around.
    while (!box.hwnd && GetTickCount() - start < timeoutMs) {
        struct Search {
            DWORD pid;
            HWND found;
        } search{processId, nullptr};
        EnumWindows(
            [](HWND w, LPARAM p) -> BOOL {
                auto* s = reinterpret_cast<Search*>(p);
                DWORD pid = 0;
                GetWindowThreadProcessId(w, &pid);
                wchar_t cls[16] = L"";
                GetClassNameW(w, cls, 16);
                // #32770 is the dialog class that message boxes use. The first visible one owned
                // by the process stops the enumeration.
                if (pid == s->pid && IsWindowVisible(w) && std::wstring(cls) == L"#32770") {
                    s->found = w;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        box.hwnd = search.found;
        if (!box.hwnd) Sleep(100);
    }
    // On timeout the box comes back with a null hwnd and empty texts, which callers check.
    if (!box.hwnd) return box;
    box.caption = WindowText(box.hwnd);
    // The message sits in Static children; non-empty ones are joined with newlines in enumeration
    // order.
    EnumChildWindows(
        box.hwnd,
        [](HWND c, LPARAM p) -> BOOL {
            wchar_t cls[16] = L"";
            GetClassNameW(c, cls, 16);
            const std::wstring text = WindowText(c);
            if (std::wstring(cls) == L"Static" && !text.empty()) {
                auto* b = reinterpret_cast<OtherBox*>(p);
                if (!b->text.empty()) b->text += L"\n";
                b->text += text;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&box));
    return box;
}

}  // namespace

TEST(KliporaStartup, WithoutFfmpegItSaysSoAndEndsWithCodeOne) {
    TempFolder appData;
    // ffmpeg.exe sits in the system folder of the test world; a search path without it finds none.
    ScopedVariable path(L"PATH", L"C:\\windows");
    // APPDATA points into a temporary folder, so whatever the program writes there stays out of
    // the user's profile.
    ScopedVariable appdata(L"APPDATA", appData.path());
    ChildProgram klipora(ProgramPath(L"ZAV-Klipora.exe"), L"");
    ASSERT_TRUE(klipora.Started());
    const OtherBox box = FindBoxOf(klipora.Id(), 20000);
    ASSERT_TRUE(box.hwnd) << "no message box";
    EXPECT_EQ(box.caption, L"ffmpeg не найден");
    EXPECT_EQ(box.text, L"Не найден ffmpeg в PATH.\nУстановите ffmpeg и попробуйте снова.");
    // While the box is up, the main window class must not be found within a short 200 ms look.
    EXPECT_FALSE(klipora.FindWindowOfClass(L"KPMainWindow", 200));
    // Posting IDOK as a command dismisses the box without a click; after that the program must
    // exit with code 1.
    PostMessageW(box.hwnd, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(klipora.Wait(20000), 1);
}

// The text of a control of another process (GetWindowText does not ask it).
std::wstring ControlText(HWND control) {
    wchar_t text[1024] = L"";
    // SMTO_ABORTIFHUNG and the 5 s limit keep a hung program from stalling the test. On failure
    // the buffer keeps its initial empty string, and longer text is cut to fit 1024 characters
    // including the terminator.
    SendMessageTimeoutW(control, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, nullptr);
    return text;
}

// A child of the window with the control number, wherever it sits.
HWND ChildWithId(HWND parent, int id) {
    // EnumChildWindows also visits children of children, so a control nested in a panel is found.
    // The first match ends the search, and nullptr means none was found.
    struct Search {
        int id;
        HWND found;
    } search{id, nullptr};
    EnumChildWindows(
        parent,
        [](HWND c, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            if (GetDlgCtrlID(c) == s->id) {
                s->found = c;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST(KliporaStartup, AVideoArgumentIsOpenedAndItsFrameReachesTheScreenWithoutInput) {
    TempFolder appData;
    ScopedVariable appdata(L"APPDATA", appData.path());
    TempFolder folder;
    ASSERT_TRUE(CopyFixture(L"kp-solid.mp4", folder.path(), L"клип.mp4"));
    // The path is quoted so that a folder with spaces in its name stays one argument.
    ChildProgram klipora(ProgramPath(L"ZAV-Klipora.exe"), L"\"" + (folder / L"клип.mp4") + L"\"");
    ASSERT_TRUE(klipora.Started());
    HWND main = klipora.FindWindowOfClass(L"KPMainWindow", 30000);
    ASSERT_TRUE(main) << "the main window did not appear";
    // 1100 and 1107 are the control numbers this test reads as the file path field and the video
    // canvas.
    HWND input = ChildWithId(main, 1100);
    HWND canvas = ChildWithId(main, 1107);
    ASSERT_TRUE(input && canvas);
    // The program must open the argument by itself and show its full path in control 1100.
    EXPECT_TRUE(PumpUntil([&] { return ControlText(input) == folder / L"клип.mp4"; }, 60000));
    // Nobody touches the window: the frame, RGB(200, 40, 40), must still reach the screen.
    RECT rc;
    GetClientRect(canvas, &rc);
    // The canvas size is read once and its centre is sampled; a tolerance of 16 per channel allows
    // for small differences from the exact frame colour.
    EXPECT_TRUE(PumpUntil([&] { return ColourNear(ScreenPixel(canvas, rc.right / 2, rc.bottom / 2), RGB(200, 40, 40), 16); },
                          30000))
        << "the canvas still shows something else";
    PostMessageW(main, WM_CLOSE, 0, 0);
    // A close through WM_CLOSE is expected to end the program with exit code 0.
    EXPECT_EQ(klipora.Wait(20000), 0);
}

TEST(KliporaStartup, AFolderArgumentOpensTheEditorEmptyAndClosingSavesTheSettings) {
    TempFolder appData;
    ScopedVariable appdata(L"APPDATA", appData.path());
    TempFolder folder;
    ChildProgram klipora(ProgramPath(L"ZAV-Klipora.exe"), L"\"" + folder.path() + L"\"");
    ASSERT_TRUE(klipora.Started());
    HWND main = klipora.FindWindowOfClass(L"KPMainWindow", 30000);
    ASSERT_TRUE(main) << "the main window did not appear";
    EXPECT_EQ(WindowText(main), L"ZAV Klipora");
    HWND input = ChildWithId(main, 1100);
    ASSERT_TRUE(input);
    // A folder given as argument must leave the path field empty.
    EXPECT_EQ(ControlText(input), L"");
    // Control 1045 must show some text. This proves that ControlText can read the other process's
    // controls, so the empty field checked above is a real result.
    EXPECT_FALSE(ControlText(ChildWithId(main, 1045)).empty()) << "reads no control text of the editor";
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(klipora.Wait(20000), 0);
    // The settings file is expected under the temporary APPDATA, in a subfolder named after the
    // program.
    const std::wstring settings = appData.path() + L"\\ZAV Klipora\\settings.json";
    EXPECT_NE(GetFileAttributesW(settings.c_str()), INVALID_FILE_ATTRIBUTES) << "no settings.json after closing";
}
