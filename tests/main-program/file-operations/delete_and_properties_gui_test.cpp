// The question before folders go to the Recycle Bin, as the user sees it, and the shell's
// properties sheet of a file.
#include <gtest/gtest.h>
#include <ole2.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "main-program/file-operations/delete_question.h"
#include "main-program/file-operations/shell_verbs.h"
#include "tests/support/message_box_probe.h"
#include "tests/support/test_paths.h"
#include "tests/support/window_driver.h"

namespace {

// Creates or truncates an empty file at path. An ASSERT inside a void helper returns only from
// Put, so the calling test goes on after a failed create.
void Put(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    CloseHandle(h);
}

// One folder holds three files and a subfolder, and the other is empty. Each case sets the button
// the probe presses, the answer AskDeleteFolders must return and the exact text of the box. In the
// two-folder case the counts equal those of the full folder alone, because the empty one adds
// nothing.
TEST(DeleteFoldersQuestion, AsksWithTheCountsAndNoAsTheDefault) {
    TempFolder root;
    const std::wstring full = root / L"Отпуск", empty = root / L"Пустая";
    CreateDirectoryW(full.c_str(), nullptr);
    CreateDirectoryW(empty.c_str(), nullptr);
    CreateDirectoryW((full + L"\\вложенная").c_str(), nullptr);
    for (const wchar_t* n : {L"\\1.jpg", L"\\2.jpg", L"\\3.jpg"}) Put(full + n);
    const std::wstring tail = L"\n\nВсё перемещается в корзину.";
    struct Case {
        std::vector<std::wstring> folders;
        int press;
        bool result;
        std::wstring text;
    };
    // The first case presses the default button and expects false, which agrees with the
    // defaultButton check below being IDNO.
    const Case cases[] = {
        {{full}, MessageBoxProbe::kDefaultButton, false,
         L"Удалить папку «Отпуск» со всем содержимым?\n\nВнутри файлов: 3, вложенных папок: 1." + tail},
        {{empty}, IDYES, true, L"Удалить папку «Пустая» со всем содержимым?\n\nПапка пуста." + tail},
        {{full, empty}, IDNO, false,
         L"Удалить выбранные папки (2) со всем содержимым?\n\nВнутри файлов: 3, вложенных папок: 1." + tail},
    };
    for (const Case& c : cases) {
        // The probe is made before the call so it is already waiting when the box appears, and it
        // answers with c.press.
        MessageBoxProbe probe(c.press);
        EXPECT_EQ(AskDeleteFolders(nullptr, c.folders), c.result);
        const MessageBoxSeen seen = probe.Seen();
        ASSERT_TRUE(seen.appeared);
        // The box shows the text's line breaks as they are; the probe joins its statics by "\n".
        EXPECT_EQ(seen.text, c.text);
        EXPECT_EQ(seen.caption, L"ZAV Glimra");
        EXPECT_EQ(seen.defaultButton, IDNO);
        EXPECT_TRUE(seen.hasIcon);
    }
}

// State shared with the helper thread: the name to look for, and the window and its full title
// once one is found.
struct Found {
    std::wstring name;
    HWND window = nullptr;
    std::wstring title;
};

// EnumWindows callback: it skips windows of other processes and hidden ones, and it stops the walk
// by returning FALSE at the first visible window of this process whose title contains the name.
BOOL CALLBACK FindTitled(HWND hwnd, LPARAM lParam) {
    auto* f = reinterpret_cast<Found*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != GetCurrentProcessId() || !IsWindowVisible(hwnd)) return TRUE;
    const std::wstring title = WindowText(hwnd);
    if (title.find(f->name) != std::wstring::npos) {
        f->window = hwnd;
        f->title = title;
        return FALSE;
    }
    return TRUE;
}

TEST(ShellProperties, ShowsThePropertiesSheetOfTheFile) {
    // OLE is set up on the test thread for the shell's properties sheet and released at the end.
    OleInitialize(nullptr);
    TempFolder root;
    const std::wstring file = root / L"снимок-свойства.jpg";
    Put(file);
    // The sheet may run its own loop inside the call: it is found and closed from a helper thread.
    Found found{L"снимок-свойства.jpg"};
    // Polls every 50 ms for at most 10 s. Once the sheet is found it waits 200 ms so the sheet can
    // finish opening, then posts Cancel and a close.
    std::thread closer([&found] {
        const ULONGLONG end = GetTickCount64() + 10000;
        while (!found.window && GetTickCount64() < end) {
            EnumWindows(FindTitled, reinterpret_cast<LPARAM>(&found));
            Sleep(50);
        }
        if (found.window) {
            Sleep(200);
            PostMessageW(found.window, WM_COMMAND, IDCANCEL, 0);
            PostMessageW(found.window, WM_CLOSE, 0, 0);
        }
    });
    // The test thread stays in this call while the sheet is up.
    EXPECT_TRUE(ShowShellProperties(nullptr, file));
    closer.join();
    EXPECT_NE(found.window, nullptr);
    // Pumps messages for at most 3 s until the sheet's window is destroyed.
    PumpUntil([&] { return !found.window || !IsWindow(found.window); }, 3000);
    // A file that does not exist gives false.
    EXPECT_FALSE(ShowShellProperties(nullptr, root / L"нет-такого.jpg"));
    OleUninitialize();
}

}  // namespace
