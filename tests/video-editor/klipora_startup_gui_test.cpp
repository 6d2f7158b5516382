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
    ScopedVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
        const DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
        had_ = n > 0;
        if (had_) {
            old_.resize(n);
            old_.resize(GetEnvironmentVariableW(name, old_.data(), n));
        }
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~ScopedVariable() { SetEnvironmentVariableW(name_, had_ ? old_.c_str() : nullptr); }

private:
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
    if (!box.hwnd) return box;
    box.caption = WindowText(box.hwnd);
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

std::wstring SystemFolder() {
    wchar_t folder[MAX_PATH];
    GetSystemDirectoryW(folder, MAX_PATH);
    return folder;
}

}  // namespace

TEST(KliporaStartup, WithoutFfmpegItSaysSoAndEndsWithCodeOne) {
    TempFolder appData;
    // ffmpeg.exe sits in the system folder of the test world; a search path without it finds none.
    ScopedVariable path(L"PATH", L"C:\\windows");
    ScopedVariable appdata(L"APPDATA", appData.path());
    ChildProgram klipora(ProgramPath(L"ZAV-Klipora.exe"), L"");
    ASSERT_TRUE(klipora.Started());
    const OtherBox box = FindBoxOf(klipora.Id(), 20000);
    ASSERT_TRUE(box.hwnd) << "no message box";
    EXPECT_EQ(box.caption, L"ffmpeg не найден");
    EXPECT_EQ(box.text, L"Не найден ffmpeg в PATH.\nУстановите ffmpeg и попробуйте снова.");
    EXPECT_FALSE(klipora.FindWindowOfClass(L"KPMainWindow", 200));
    PostMessageW(box.hwnd, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(klipora.Wait(20000), 1);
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
    HWND input = nullptr;
    EnumChildWindows(
        main,
        [](HWND c, LPARAM p) -> BOOL {
            if (GetDlgCtrlID(c) == 1100) {
                *reinterpret_cast<HWND*>(p) = c;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&input));
    ASSERT_TRUE(input);
    EXPECT_EQ(WindowText(input), L"");
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(klipora.Wait(20000), 0);
    const std::wstring settings = appData.path() + L"\\ZAV Klipora\\settings.json";
    EXPECT_NE(GetFileAttributesW(settings.c_str()), INVALID_FILE_ATTRIBUTES) << "no settings.json after closing";
}
