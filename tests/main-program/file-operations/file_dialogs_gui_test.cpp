// The attributes dialog and the replace dialog as the user meets them: real dialogs over real
// files, driven through their controls' messages from inside their own modal loops, their texts,
// places and colours read back from the windows and the screen.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/com_init.h"
#include "common/text_format.h"
#include "main-program/file-operations/attributes_dialog.h"
#include "main-program/file-operations/replace_dialog.h"
#include "tests/support/message_box_probe.h"
#include "tests/support/screen_block.h"
#include "tests/support/test_paths.h"
#include "tests/support/window_driver.h"

namespace {

// Class of the plain owner windows the dialogs are opened over.
constexpr wchar_t kOwnerClass[] = L"ZAVFileDialogsTestOwner";

// Makes a visible top-level window with the default window procedure to own the dialogs. The 50 ms
// pump lets it be shown and painted before a dialog opens over it.
HWND CreateOwner(int x = 100, int y = 80, int width = 900, int height = 700) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = kOwnerClass;
    // From the second call on, registration fails because the class already exists, and the window
    // is still made from the first registration.
    RegisterClassExW(&wc);
    HWND owner = CreateWindowExW(0, kOwnerClass, L"Владелец", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, width, height,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    PumpFor(50);
    return owner;
}

// Owner window for a fixture's lifetime, destroyed at the end unless it is already gone.
struct ScopedOwnerWindow {
    HWND hwnd = CreateOwner();
    ~ScopedOwnerWindow() {
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
    }
};

// Gives a control's rectangle in the dialog's client coordinates by mapping its screen rectangle,
// read as two POINTs. A missing id gives an all-zero rectangle.
RECT ChildRect(HWND dialog, int id) {
    RECT rc{};
    HWND child = GetDlgItem(dialog, id);
    if (!child) return rc;
    GetWindowRect(child, &rc);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

// "x,y w×h" of a control, for comparisons that print well.
std::string Placement(HWND dialog, int id) {
    // A control with left 18, top 50, right 362 and bottom 72 prints "18,50 344x22".
    RECT rc = ChildRect(dialog, id);
    return std::to_string(rc.left) + "," + std::to_string(rc.top) + " " + std::to_string(rc.right - rc.left) + "x" +
           std::to_string(rc.bottom - rc.top);
}

// The client rectangle starts at 0,0, so right and bottom are the width and height.
std::string ClientSize(HWND hwnd) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    return std::to_string(rc.right) + "x" + std::to_string(rc.bottom);
}

// Reads the weight of the font set on the control through WM_GETFONT. The tests expect 600,
// semi-bold, for the headings.
LONG FontWeightOf(HWND control) {
    LOGFONTW lf{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof(lf), &lf);
    return lf.lfWeight;
}

int Check(HWND dialog, int id) { return static_cast<int>(SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0)); }
// BM_CLICK runs the button's click as a user's click would, so auto check boxes change state and
// the dialog gets the command before this returns.
void Click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
DWORD StyleOf(HWND dialog, int id) { return static_cast<DWORD>(GetWindowLongPtrW(GetDlgItem(dialog, id), GWL_STYLE)); }

// The file is created and written as a normal file first, and the requested attributes are set
// last, so a read-only file can still get its content. The result is whether that last step
// succeeded; a failed create gives false.
bool MakeFile(const std::wstring& path, DWORD attributes, const std::string& content = "data") {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
    return SetFileAttributesW(path.c_str(), attributes);
}

// Lets a temporary folder be removed again whatever a test left set.
void ClearAttributes(const std::vector<std::wstring>& paths) {
    // For folders only the read-only, hidden and system bits (0x7) are cleared, keeping the
    // directory bit: a folder reading 0x12 is set to 0x10. Files go back to the normal attribute.
    for (const std::wstring& p : paths) {
        DWORD a = GetFileAttributesW(p.c_str());
        if (a != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(p.c_str(), (a & FILE_ATTRIBUTE_DIRECTORY) ? a & ~0x7u : FILE_ATTRIBUTE_NORMAL);
    }
}

constexpr DWORD kShown = 0x27;  // read-only, hidden, system, archive

// Some runtimes report the archive bit on every file whatever was written (this one does): the
// value a file is expected to read back as, there.
bool ArchiveAlwaysReported(const std::wstring& folder) {
    std::wstring probe = folder + L"\\archive-probe";
    // The && stops early, so a probe file that cannot be made counts as "not always".
    bool always = MakeFile(probe, FILE_ATTRIBUTE_NORMAL) && (GetFileAttributesW(probe.c_str()) & FILE_ATTRIBUTE_ARCHIVE);
    DeleteFileW(probe.c_str());
    return always;
}
// Gives the value a file reads back as after `written` is set. Directories, and every item where
// the archive bit is not forced, come back unchanged. Otherwise the normal bit goes and archive is
// added: 0x80 reads back as 0x20, and 0x1 as 0x21.
DWORD AsReadBack(DWORD written, bool archiveAlways) {
    if (!archiveAlways || (written & FILE_ATTRIBUTE_DIRECTORY)) return written;
    return (written & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL)) | FILE_ATTRIBUTE_ARCHIVE;
}

// Each test runs under single-threaded COM with a temporary folder and an owner window. Files made
// through File are listed in made_ so TearDown can clear their attributes before the folder is
// removed. archiveAlways_ is declared after dir_, so the folder exists when the probe runs.
class AttributesDialogTest : public ::testing::Test {
protected:
    void TearDown() override { ClearAttributes(made_); }
    std::wstring File(const std::wstring& name, DWORD attributes) {
        std::wstring path = dir_ / name;
        EXPECT_TRUE(MakeFile(path, attributes)) << "cannot make the file";
        made_.push_back(path);
        return path;
    }
    ScopedComInit com_{COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE};
    TempFolder dir_;
    ScopedOwnerWindow owner_;
    std::vector<std::wstring> made_;
    const bool archiveAlways_ = ArchiveAlwaysReported(dir_.path());
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Attributes dialog

TEST_F(AttributesDialogTest, OneReadOnlyFileShowsItsStateAndUncheckingClearsTheBit) {
    // Read-only plus archive gives 0x21, so the first and last boxes start checked.
    std::wstring path = File(L"снимок.jpg", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    bool seen = false;
    // The callback runs once a shown window of this class appears, while ShowAttributesDialog
    // below is still in its modal loop. So the checks see the live dialog, and the clicks end it.
    DuringDialog during(L"ZAVAttributesDialog", [&](HWND d) {
        seen = true;
        EXPECT_EQ(WindowText(d), L"Атрибуты файла");
        EXPECT_EQ(GetWindow(d, GW_OWNER), owner_.hwnd);
        EXPECT_FALSE(IsWindowEnabled(owner_.hwnd)) << "the owner is disabled while the dialog runs";
        // 212 is the height AttributesDialogHeight gives when there is no note.
        EXPECT_EQ(ClientSize(d), "380x212");
        EXPECT_EQ(WindowText(GetDlgItem(d, 100)), L"снимок.jpg");
        EXPECT_EQ(Placement(d, 100), "18,18 344x22");
        EXPECT_TRUE(StyleOf(d, 100) & SS_NOPREFIX);
        EXPECT_EQ(StyleOf(d, 100) & SS_ELLIPSISMASK, static_cast<DWORD>(SS_ENDELLIPSIS));
        EXPECT_EQ(FontWeightOf(GetDlgItem(d, 100)), 600);
        const wchar_t* labels[] = {L"Только чтение", L"Скрытый", L"Системный", L"Архивный"};
        const int states[] = {BST_CHECKED, BST_UNCHECKED, BST_UNCHECKED, BST_CHECKED};
        for (int i = 0; i < 4; ++i) {
            const int id = 110 + i;
            EXPECT_EQ(WindowText(GetDlgItem(d, id)), labels[i]);
            // The boxes stand 26 px apart from y 50: at 50, 76, 102 and 128.
            EXPECT_EQ(Placement(d, id), "18," + std::to_string(50 + 26 * i) + " 344x22");
            EXPECT_EQ(Check(d, id), states[i]) << id;
            EXPECT_EQ(StyleOf(d, id) & BS_TYPEMASK, static_cast<DWORD>(BS_AUTOCHECKBOX)) << id;
            EXPECT_TRUE(StyleOf(d, id) & WS_TABSTOP) << id;
            // Only the first box carries WS_GROUP, making the four boxes one group that starts
            // there.
            EXPECT_EQ((StyleOf(d, id) & WS_GROUP) != 0, i == 0) << id;
        }
        EXPECT_EQ(GetDlgItem(d, 101), nullptr) << "no note without a grey box";
        EXPECT_EQ(WindowText(GetDlgItem(d, IDOK)), L"ОК");
        EXPECT_EQ(WindowText(GetDlgItem(d, IDCANCEL)), L"Отмена");
        EXPECT_EQ(Placement(d, IDOK), "162,164 96x30");
        EXPECT_EQ(Placement(d, IDCANCEL), "266,164 96x30");
        EXPECT_EQ(StyleOf(d, IDOK) & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
        EXPECT_EQ(GetFocus(), GetDlgItem(d, 110)) << "the focus starts on the first box";

        // Clearing read-only leaves archive alone, which the mask check after the call expects.
        Click(d, 110);
        EXPECT_EQ(Check(d, 110), BST_UNCHECKED);
        Click(d, IDOK);
    });
    // True because a file's attributes were changed.
    EXPECT_TRUE(ShowAttributesDialog(owner_.hwnd, {path}));
    EXPECT_TRUE(seen);
    // Masking with kShown leaves out any bit outside the four that the dialog shows.
    EXPECT_EQ(GetFileAttributesW(path.c_str()) & kShown, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_TRUE(IsWindowEnabled(owner_.hwnd));
    // The dialog is gone once the call returns.
    EXPECT_EQ(FindShownWindow(L"ZAVAttributesDialog"), nullptr);
}

// The two files differ only in hidden. That box starts grey and is the only three-state one;
// archive is on both files and starts checked, and read-only is on neither and starts unchecked.
TEST_F(AttributesDialogTest, DifferingItemsStartGreyWithTheNoteAndKeepTheirOwnBits) {
    std::wstring hidden = File(L"a.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    std::wstring plain = File(L"b.txt", FILE_ATTRIBUTE_ARCHIVE);
    bool seen = false;
    DuringDialog during(L"ZAVAttributesDialog", [&](HWND d) {
        seen = true;
        EXPECT_EQ(WindowText(GetDlgItem(d, 100)), L"Выбрано файлов: 2");
        EXPECT_EQ(ClientSize(d), "380x256");
        EXPECT_EQ(Check(d, 110), BST_UNCHECKED);
        EXPECT_EQ(Check(d, 111), BST_INDETERMINATE);
        EXPECT_EQ(Check(d, 113), BST_CHECKED);
        EXPECT_EQ(StyleOf(d, 111) & BS_TYPEMASK, static_cast<DWORD>(BS_AUTO3STATE));
        EXPECT_EQ(StyleOf(d, 110) & BS_TYPEMASK, static_cast<DWORD>(BS_AUTOCHECKBOX));
        EXPECT_EQ(WindowText(GetDlgItem(d, 101)),
                  L"Серый флажок — у выбранных файлов по-разному; такой атрибут останется как есть.");
        EXPECT_EQ(Placement(d, 101), "18,158 344x36");
        // With the note the dialog is 44 px taller (256 against 212), and the buttons move down by
        // the same 44, from 164 to 208.
        EXPECT_EQ(Placement(d, IDOK), "162,208 96x30");
        EXPECT_EQ(Placement(d, IDCANCEL), "266,208 96x30");

        // The note is drawn in the grey-text colour, the heading in the window-text colour.
        auto darkest = [&](int id) {
            RECT rc = ChildRect(d, id);
            std::vector<COLORREF> block = ScreenBlock(d, rc);
            COLORREF best = RGB(255, 255, 255);
            for (COLORREF c : block)
                if (GetRValue(c) + GetGValue(c) + GetBValue(c) < GetRValue(best) + GetGValue(best) + GetBValue(best))
                    best = c;
            return best;
        };
        const COLORREF note = darkest(101);
        const COLORREF heading = darkest(100);
        EXPECT_TRUE(ColourNear(note, GetSysColor(COLOR_GRAYTEXT), 40)) << std::hex << note;
        EXPECT_TRUE(ColourNear(heading, GetSysColor(COLOR_WINDOWTEXT), 40)) << std::hex << heading;

        // A grey box cycles through all three states and comes back grey.
        int cycle[3];
        // Three clicks on an auto three-state box bring it round to where it started. The first
        // two states must differ, and the third must be grey again.
        for (int& state : cycle) {
            Click(d, 111);
            state = Check(d, 111);
        }
        EXPECT_NE(cycle[0], cycle[1]);
        EXPECT_EQ(cycle[2], BST_INDETERMINATE);
        Click(d, IDOK);
    });
    // The box is back at grey, so OK has nothing to write and the call returns false.
    EXPECT_FALSE(ShowAttributesDialog(owner_.hwnd, {hidden, plain})) << "nothing needed writing";
    EXPECT_TRUE(seen);
    EXPECT_EQ(GetFileAttributesW(hidden.c_str()) & kShown, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(GetFileAttributesW(plain.c_str()) & kShown, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
}

// What OK, Cancel and the close box leave on the disk.
TEST_F(AttributesDialogTest, AnswersWriteWhatTheBoxesSay) {
    std::wstring folder = dir_ / L"Фото";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    // Listed in made_ so TearDown clears the hidden bit set on it.
    made_.push_back(folder);
    struct Case {
        const char* name;
        std::wstring path;
        std::vector<int> clicks;  // boxes, then the ending command (WM_CLOSE as 0)
        bool changed;
        DWORD expected;  // all attributes afterwards
    } cases[] = {
        {"archive cleared gives the normal attribute", File(L"n.txt", FILE_ATTRIBUTE_ARCHIVE), {113, IDOK}, true,
         FILE_ATTRIBUTE_NORMAL},
        {"a folder stays a folder", folder, {111, IDOK}, true, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN},
        {"system and hidden set", File(L"s.txt", FILE_ATTRIBUTE_ARCHIVE), {111, 112, IDOK}, true,
         FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
        {"cancel writes nothing", File(L"c.txt", FILE_ATTRIBUTE_READONLY), {110, 111, IDCANCEL}, false,
         FILE_ATTRIBUTE_READONLY},
        {"the close box writes nothing", File(L"x.txt", FILE_ATTRIBUTE_READONLY), {110, 0}, false,
         FILE_ATTRIBUTE_READONLY},
    };
    // Each case opens a dialog for one item, runs its clicks in order and compares the item's
    // whole attribute value afterwards. For "archive cleared", the file goes from 0x20 to 0, which
    // is written as the normal attribute.
    for (const Case& c : cases) {
        const DWORD before = GetFileAttributesW(c.path.c_str());
        // Apart from archive and normal, the folder must start with only the directory bit, so the
        // expected hidden bit can come only from the click.
        if (std::string(c.name) == "a folder stays a folder") {
            ASSERT_EQ(before & ~0x20u & ~0x80u, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
        }
        DuringDialog during(L"ZAVAttributesDialog", [&](HWND d) {
            for (int id : c.clicks) {
                if (id == 0) {
                    // SC_CLOSE is the command the title bar's close box sends; the cases expect it
                    // to act like Cancel.
                    SendMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0);
                } else {
                    Click(d, id);
                }
            }
        });
        EXPECT_EQ(ShowAttributesDialog(owner_.hwnd, {c.path}), c.changed) << c.name;
        DWORD after = GetFileAttributesW(c.path.c_str());
        if (c.path == folder) after &= ~static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE);  // folders may carry it
        // Where archive is always reported, the cancel cases' expected 0x1 reads back as 0x21.
        EXPECT_EQ(after, AsReadBack(c.expected, archiveAlways_)) << c.name << std::hex << " 0x" << after;
    }
}

// A file whose attributes the system refuses to change: the kernel refuses mode changes of a
// process's own entries in /proc, reached through the runtime's drive of the Linux root.
TEST_F(AttributesDialogTest, AFileThatCannotBeWrittenIsReportedOnce) {
    const std::wstring locked = L"Z:\\proc\\self\\status";
    const DWORD attributes = GetFileAttributesW(locked.c_str());
    // The test runs only where the entry exists and reads as read-only.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) {
        GTEST_SKIP() << "no read-only entry whose attributes the system refuses to change here";
    }
    std::wstring fine = File(L"ok.txt", FILE_ATTRIBUTE_READONLY);
    MessageBoxSeen seen;
    DuringDialog during(L"ZAVAttributesDialog", [&](HWND d) {
        EXPECT_EQ(Check(d, 110), BST_CHECKED);
        Click(d, 110);
        // The probe is made inside the callback just before OK, because the failure report is
        // shown while OK is being handled, before the dialog returns.
        MessageBoxProbe probe(IDOK);
        Click(d, IDOK);
        seen = probe.Seen();
    });
    // True because ok.txt changed, although the locked entry did not; the report counts only the
    // one failure.
    EXPECT_TRUE(ShowAttributesDialog(owner_.hwnd, {locked, fine})) << "the other file was changed";
    ASSERT_TRUE(seen.appeared);
    EXPECT_EQ(seen.caption, L"ZAV Glimra");
    EXPECT_EQ(seen.text, L"Не удалось изменить атрибуты у файлов: 1.\nВозможно, нет прав на запись или файл занят "
                         L"другой программой.");
    EXPECT_TRUE(seen.hasIcon);
    EXPECT_TRUE(GetFileAttributesW(locked.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(GetFileAttributesW(fine.c_str()) & FILE_ATTRIBUTE_READONLY);
}

TEST_F(AttributesDialogTest, AnEmptyListShowsNothing) {
    DWORD start = GetTickCount();
    EXPECT_FALSE(ShowAttributesDialog(owner_.hwnd, {}));
    // Under a second shows that the call returned without waiting on any dialog.
    EXPECT_LT(GetTickCount() - start, 1000u);
    EXPECT_TRUE(IsWindowEnabled(owner_.hwnd));
}

// The program quitting while the dialog is open: nothing written, the dialog gone, the quit
// message left for the program's own loop.
TEST_F(AttributesDialogTest, AQuitMessageEndsTheDialogWithoutWriting) {
    std::wstring path = File(L"q.txt", FILE_ATTRIBUTE_READONLY);
    DuringDialog during(L"ZAVAttributesDialog", [&](HWND d) {
        Click(d, 110);
        Click(d, 111);
        // The quit message is posted inside the dialog's modal loop after two clicks. Those clicks
        // must not be written, and the message must reach the caller's loop.
        PostQuitMessage(7);
    });
    EXPECT_FALSE(ShowAttributesDialog(owner_.hwnd, {path}));
    EXPECT_EQ(GetFileAttributesW(path.c_str()) & kShown, AsReadBack(FILE_ATTRIBUTE_READONLY, archiveAlways_));
    EXPECT_EQ(FindShownWindow(L"ZAVAttributesDialog"), nullptr);
    EXPECT_TRUE(IsWindowEnabled(owner_.hwnd));
    MSG msg{};
    // The quit message found after the call carries the exit code 7 in wParam.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit message is passed on";
    EXPECT_EQ(msg.wParam, 7u);
}

// A second attributes dialog from another window while the first is open: each works on its own
// files and its own boxes.
TEST_F(AttributesDialogTest, TwoDialogsAtOnceKeepTheirOwnState) {
    std::wstring first = File(L"first.txt", FILE_ATTRIBUTE_READONLY);
    std::wstring second = File(L"second.txt", FILE_ATTRIBUTE_ARCHIVE);
    ScopedOwnerWindow otherOwner;
    bool innerResult = false;
    DuringDialog during(L"ZAVAttributesDialog", [&](HWND d) {
        {
            // The inner watcher is set up inside the first dialog's callback, so it catches the
            // second dialog opened from the other owner while the first is still open. The block
            // ends it before the first dialog's own clicks.
            DuringDialog inner(L"ZAVAttributesDialog", [&](HWND d2) {
                EXPECT_NE(d2, d);
                EXPECT_EQ(WindowText(GetDlgItem(d2, 100)), L"second.txt");
                EXPECT_TRUE(IsWindow(d)) << "the first dialog is still open";
                Click(d2, 111);
                Click(d2, IDOK);
            });
            innerResult = ShowAttributesDialog(otherOwner.hwnd, {second});
        }
        ASSERT_TRUE(IsWindow(d));
        EXPECT_EQ(WindowText(GetDlgItem(d, 100)), L"first.txt");
        EXPECT_EQ(Check(d, 110), BST_CHECKED);
        Click(d, 110);
        Click(d, 112);
        Click(d, IDOK);
    });
    EXPECT_TRUE(ShowAttributesDialog(owner_.hwnd, {first}));
    EXPECT_TRUE(innerResult);
    // The second file had archive, and its click added hidden.
    EXPECT_EQ(GetFileAttributesW(second.c_str()) & kShown, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN));
    // The first file had 0x1. Clicking 110 clears it and clicking 112 sets system, giving 0x4,
    // plus archive where that is always reported.
    EXPECT_EQ(GetFileAttributesW(first.c_str()) & kShown, AsReadBack(FILE_ATTRIBUTE_SYSTEM, archiveAlways_));
}

// ---------------------------------------------------------------------------------------------
// Replace dialog

namespace {

// Each test has two folders under a temporary folder: here_ holds the file already in place and
// incoming_ the one replacing it. Both paths are built after dir_, which is declared first, and
// SetUp creates the folders.
class ReplaceDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateDirectoryW(here_.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(incoming_.c_str(), nullptr));
    }
    // A fixture copied into a folder under a name, its last-write time set to the day given.
    std::wstring Put(const std::wstring& fixture, const std::wstring& folder, const std::wstring& name, int day) {
        EXPECT_TRUE(CopyFixture(fixture, folder, name)) << "fixture missing";
        std::wstring path = folder + L"\\" + name;
        HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        SYSTEMTIME st{};
        st.wYear = 2024;
        st.wMonth = 3;
        st.wDay = static_cast<WORD>(day);
        st.wHour = 12;
        FILETIME ft{};
        SystemTimeToFileTime(&st, &ft);
        EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &ft));
        CloseHandle(file);
        return path;
    }
    // Reads the size and time the dialog shows for one side.
    static ReplaceSideFacts Facts(const std::wstring& path) { return ReadReplaceSideFacts(path); }

    ScopedComInit com_{COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE};
    TempFolder dir_;
    std::wstring here_ = dir_ / L"здесь";
    std::wstring incoming_ = dir_ / L"оттуда";
    ScopedOwnerWindow owner_;
};

// Walks the dialog's direct children in z-order and keeps the preview windows. That order is not
// left to right, so callers sort the boxes by screen x.
std::vector<HWND> PreviewBoxes(HWND dialog) {
    std::vector<HWND> boxes;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[64] = {};
        GetClassNameW(child, name, 64);
        if (std::wstring(name) == L"ZAVReplacePreview") boxes.push_back(child);
    }
    return boxes;
}

// The screen's colour at a point of a child window, after a fresh paint.
COLORREF PixelOf(HWND window, int x, int y) {
    // Invalidating without erasing and calling UpdateWindow forces a paint now, and the pump lets
    // it finish before the screen is read.
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    PumpFor(50);
    return ScreenPixel(window, x, y);
}

}  // namespace

TEST_F(ReplaceDialogTest, ShowsBothFilesSideBySideWithTheirTextsPlacesAndPreviews) {
    // The existing file is smaller and older (day 5) and the incoming one larger and newer (day
    // 9), so only the right column gets "· больше" and "· новее". The count of 5 appears in the
    // hint.
    const std::wstring existing = Put(L"viewer\\yellow-200x100.png", here_, L"снимок.png", 5);
    const std::wstring incoming = Put(L"viewer\\magenta-1600x1200.jpg", incoming_, L"снимок.png", 9);
    const ReplaceSideFacts left = Facts(existing), right = Facts(incoming);
    ASSERT_LT(left.size, right.size) << "the fixtures' sizes";
    bool seen = false;
    DuringDialog during(L"ZAVReplaceDialog", [&](HWND d) {
        seen = true;
        EXPECT_EQ(WindowText(d), L"Замена файла");
        EXPECT_EQ(GetWindow(d, GW_OWNER), owner_.hwnd);
        EXPECT_FALSE(IsWindowEnabled(owner_.hwnd));
        EXPECT_EQ(ClientSize(d), "760x504");
        EXPECT_EQ(WindowText(GetDlgItem(d, 110)), L"В папке уже есть файл «снимок.png»");
        EXPECT_EQ(Placement(d, 110), "18,18 724x22");
        EXPECT_EQ(StyleOf(d, 110) & SS_ELLIPSISMASK, static_cast<DWORD>(SS_ENDELLIPSIS));
        EXPECT_TRUE(StyleOf(d, 110) & SS_NOPREFIX);
        EXPECT_EQ(FontWeightOf(GetDlgItem(d, 110)), 600);
        EXPECT_EQ(WindowText(GetDlgItem(d, 111)),
                  L"Слева — файл, который лежит в папке сейчас, справа — тот, которым его заменят. Совпадений "
                  L"осталось: 5.");
        EXPECT_EQ(Placement(d, 111), "18,44 724x20");
        EXPECT_EQ(Placement(d, 112), "18,390 340x58");
        EXPECT_EQ(Placement(d, 113), "402,390 340x58");
        EXPECT_EQ(WindowText(GetDlgItem(d, 112)),
                  FormatSizeKB(left.size) + L"\r\n" + FormatFileTime(left.time) + L"\r\n200 × 100");
        EXPECT_EQ(WindowText(GetDlgItem(d, 113)), FormatSizeKB(right.size) + L"  · больше\r\n" +
                                                      FormatFileTime(right.time) + L"  · новее\r\n1600 × 1200");
        // The column headings and the arrow, found by their texts.
        bool headings[3] = {};
        // The headings and the arrow are found by their texts. Each flag is set only if that
        // control's client rectangle matches. The arrow fills the 44 px gap between the left
        // column's right edge at 358 and the right column's left edge at 402.
        for (HWND child = GetWindow(d, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            RECT rc;
            GetWindowRect(child, &rc);
            MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&rc), 2);
            const std::wstring text = WindowText(child);
            if (text == L"Сейчас в папке") headings[0] = rc.left == 18 && rc.top == 78 && rc.right == 358;
            if (text == L"Заменить на") headings[1] = rc.left == 402 && rc.top == 78 && rc.right == 742;
            if (text == L"←") headings[2] = rc.left == 358 && rc.top == 222 && rc.right == 402 && rc.bottom == 262;
        }
        EXPECT_TRUE(headings[0] && headings[1] && headings[2]);

        struct Button {
            int id;
            const wchar_t* text;
            const char* place;
        } buttons[] = {{100, L"Пропустить", "74,456 112x30"},
                       {101, L"Заменить", "194,456 112x30"},
                       {102, L"Пропустить для всех", "314,456 162x30"},
                       {103, L"Заменить для всех", "484,456 150x30"},
                       {IDCANCEL, L"Отмена", "642,456 100x30"}};
        for (const Button& b : buttons) {
            EXPECT_EQ(WindowText(GetDlgItem(d, b.id)), b.text);
            EXPECT_EQ(Placement(d, b.id), b.place) << b.id;
            EXPECT_EQ(StyleOf(d, b.id) & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW)) << b.id;
            EXPECT_TRUE(StyleOf(d, b.id) & WS_TABSTOP) << b.id;
        }
        EXPECT_EQ(GetFocus(), GetDlgItem(d, 100)) << "the focus starts on Пропустить";
        // "Заменить" is the primary button: filled with the highlight colour.
        EXPECT_TRUE(ColourNear(PixelOf(GetDlgItem(d, 101), 10, 15), GetSysColor(COLOR_HIGHLIGHT), 30));
        EXPECT_FALSE(ColourNear(PixelOf(GetDlgItem(d, 100), 10, 15), GetSysColor(COLOR_HIGHLIGHT), 30));

        // The previews: each picture in the middle of its framed box.
        std::vector<HWND> boxes = PreviewBoxes(d);
        ASSERT_EQ(boxes.size(), 2u);
        RECT a, b;
        GetWindowRect(boxes[0], &a);
        GetWindowRect(boxes[1], &b);
        // Ordered so boxes[0] is the left, existing side.
        if (a.left > b.left) std::swap(boxes[0], boxes[1]);
        RECT left{};
        GetWindowRect(boxes[0], &left);
        MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&left), 2);
        EXPECT_EQ(left.left, 18);
        EXPECT_EQ(left.top, 102);
        EXPECT_EQ(left.right - left.left, 340);
        EXPECT_EQ(left.bottom - left.top, 280);
        // (170, 140) is the centre of a 340 x 280 box.
        EXPECT_TRUE(ColourNear(PixelOf(boxes[0], 170, 140), RGB(255, 255, 0))) << std::hex << PixelOf(boxes[0], 170, 140);
        EXPECT_TRUE(ColourNear(PixelOf(boxes[1], 170, 140), RGB(255, 0, 255))) << std::hex << PixelOf(boxes[1], 170, 140);
        EXPECT_TRUE(ColourNear(PixelOf(boxes[0], 0, 0), RGB(210, 210, 210), 4)) << "the frame";
        EXPECT_TRUE(ColourNear(PixelOf(boxes[0], 5, 5), RGB(250, 250, 250), 4)) << "the box's ground";
        // The yellow 200 x 100 picture is not enlarged: ground just outside it.
        EXPECT_TRUE(ColourNear(PixelOf(boxes[0], 170 - 100 - 3, 140), RGB(250, 250, 250), 4));
        EXPECT_TRUE(ColourNear(PixelOf(boxes[0], 170 - 100 + 3, 140), RGB(255, 255, 0)));
        // The 1600 x 1200 picture is fitted to 324 x 243.
        EXPECT_TRUE(ColourNear(PixelOf(boxes[1], 170 - 162 + 2, 140), RGB(255, 0, 255)));
        EXPECT_TRUE(ColourNear(PixelOf(boxes[1], 170, 140 - 121 - 4), RGB(250, 250, 250), 4));
        Click(d, 101);
    });
    // Clicking 101 inside the dialog answers kReplaceReplace.
    EXPECT_EQ(ShowReplaceDialog(owner_.hwnd, existing, incoming, 5), kReplaceReplace);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(IsWindowEnabled(owner_.hwnd));
    EXPECT_EQ(FindShownWindow(L"ZAVReplaceDialog"), nullptr);
}

// Each answer as the user gives it; the dialog itself never touches the files.
TEST_F(ReplaceDialogTest, EveryButtonAndTheCloseBoxGiveTheirAnswerAndTouchNothing) {
    const std::wstring existing = Put(L"viewer\\red.jpg", here_, L"a.jpg", 5);
    const std::wstring incoming = Put(L"viewer\\green.jpg", incoming_, L"a.jpg", 6);
    const ReplaceSideFacts before[2] = {Facts(existing), Facts(incoming)};
    struct Case {
        int button;  // 0: the close box
        int answer;
    } cases[] = {{100, kReplaceSkip},       {101, kReplaceReplace}, {102, kReplaceSkipAll},
                 {103, kReplaceReplaceAll}, {IDCANCEL, kReplaceCancel}, {0, kReplaceCancel}};
    // Each case opens the dialog, records the hint and ends the dialog with one button or the
    // close box; every call passes a count of 1.
    for (const Case& c : cases) {
        std::wstring hint;
        DuringDialog during(L"ZAVReplaceDialog", [&](HWND d) {
            hint = WindowText(GetDlgItem(d, 111));
            if (c.button == 0) {
                SendMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0);
            } else {
                Click(d, c.button);
            }
        });
        EXPECT_EQ(ShowReplaceDialog(owner_.hwnd, existing, incoming, 1), c.answer) << "button " << c.button;
        EXPECT_EQ(hint, L"Слева — файл, который лежит в папке сейчас, справа — тот, которым его заменят.")
            << "one conflict: no count";
    }
    // Sizes and write times are the same afterwards, so answering touched neither file.
    const ReplaceSideFacts after[2] = {Facts(existing), Facts(incoming)};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(after[i].size, before[i].size);
        EXPECT_EQ(CompareFileTime(&after[i].time, &before[i].time), 0);
    }
}

// A transparent picture shows the grey checkerboard under its transparent part; a file that is
// gone shows "Нет превью".
TEST_F(ReplaceDialogTest, TransparencyShowsTheCheckerboardAndAMissingFileNoPreview) {
    // The incoming side is a path that was never created.
    const std::wstring existing = Put(L"alpha-100x80.png", here_, L"a.png", 5);
    const std::wstring gone = incoming_ + L"\\a.png";
    struct Sample {
        int x, y;  // in the picture
        COLORREF expected;
    } samples[] = {{10, 40, RGB(0, 0, 255)},      // opaque blue
                   {72, 2, RGB(204, 204, 204)},   // transparent, square (9, 0)
                   {82, 2, RGB(238, 238, 238)},   // transparent, square (10, 0)
                   {82, 10, RGB(204, 204, 204)},  // transparent, square (10, 1)
                   {50, 40, RGB(230, 102, 102)}}; // red at alpha 128 over grey 204, square (6, 5)
    std::vector<std::pair<COLORREF, COLORREF>> seen;
    size_t greyTextPixels = 0;
    DuringDialog during(L"ZAVReplaceDialog", [&](HWND d) {
        std::vector<HWND> boxes = PreviewBoxes(d);
        ASSERT_EQ(boxes.size(), 2u);
        RECT a, b;
        GetWindowRect(boxes[0], &a);
        GetWindowRect(boxes[1], &b);
        if (a.left > b.left) std::swap(boxes[0], boxes[1]);
        // The 100 x 80 picture is centred in the 340 x 280 box, so its corner is at (120, 100),
        // and the samples are moved by that. The checkerboard squares are 8 px: (72, 2) lies in
        // square (9, 0). Odd square sums are grey 204 and even ones 238. Red at alpha 128 over 204
        // gives about 255·128/255 + 204·127/255 ≈ 230, and 0 + 102 for green and blue.
        const int originX = (340 - 100) / 2, originY = (280 - 80) / 2;
        for (const Sample& s : samples) {
            seen.push_back({PixelOf(boxes[0], originX + s.x, originY + s.y), s.expected});
        }
        // Paints the right box once before its screen block is read.
        PixelOf(boxes[1], 0, 0);
        const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
        // Counts pixels near the grey-text colour in the middle band of the right box, where the
        // missing file's text is drawn.
        greyTextPixels = CountPixels(ScreenBlock(boxes[1], RECT{100, 120, 240, 160}),
                                     [&](COLORREF c) { return ColourNear(c, grey, 40); });
        Click(d, 100);
    });
    EXPECT_EQ(ShowReplaceDialog(owner_.hwnd, existing, gone, 1), kReplaceSkip);
    ASSERT_EQ(seen.size(), std::size(samples));
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_TRUE(ColourNear(seen[i].first, seen[i].second, 3))
            << "sample " << i << ": 0x" << std::hex << seen[i].first;
    }
    EXPECT_GT(greyTextPixels, 20u) << "\"Нет превью\" in grey text";
}

// Only one replace dialog asks at a time: a second request meanwhile answers cancel at once and
// leaves the first as it was.
TEST_F(ReplaceDialogTest, ASecondRequestWhileOneIsOpenAnswersCancel) {
    const std::wstring existing = Put(L"viewer\\red.jpg", here_, L"a.jpg", 5);
    const std::wstring incoming = Put(L"viewer\\green.jpg", incoming_, L"a.jpg", 6);
    ScopedOwnerWindow otherOwner;
    int second = -1;
    DWORD secondMs = 0;
    bool otherOwnerEnabled = false;
    DuringDialog during(L"ZAVReplaceDialog", [&](HWND d) {
        // Should a second dialog open after all, it is answered "replace" rather than left waiting.
        DuringDialog wrongly(L"ZAVReplaceDialog", [](HWND d2) { Click(d2, 101); });
        const DWORD start = GetTickCount();
        // The second request comes from another owner, with the sides swapped, while the first
        // dialog is still open. It must return cancel within a second and leave that owner
        // enabled.
        second = ShowReplaceDialog(otherOwner.hwnd, incoming, existing, 3);
        secondMs = GetTickCount() - start;
        otherOwnerEnabled = IsWindowEnabled(otherOwner.hwnd) != FALSE;
        ASSERT_TRUE(IsWindow(d));
        EXPECT_EQ(WindowText(GetDlgItem(d, 110)), L"В папке уже есть файл «a.jpg»");
        // 103 answers the first dialog with "replace all".
        Click(d, 103);
    });
    EXPECT_EQ(ShowReplaceDialog(owner_.hwnd, existing, incoming, 2), kReplaceReplaceAll);
    EXPECT_EQ(second, kReplaceCancel);
    EXPECT_LT(secondMs, 1000u) << "answered without waiting";
    EXPECT_TRUE(otherOwnerEnabled);
    // Once the first is answered, the next request is asked again.
    DuringDialog again(L"ZAVReplaceDialog", [&](HWND d) { Click(d, 100); });
    EXPECT_EQ(ShowReplaceDialog(owner_.hwnd, existing, incoming, 1), kReplaceSkip);
}

// An SVG (which this build cannot draw) and a file that is no picture still make a dialog that
// answers; the quit message ends it with cancel and is passed on.
TEST_F(ReplaceDialogTest, AQuitMessageAnswersCancelAndIsPassedOn) {
    const std::wstring existing = here_ + L"\\note.svg";
    // A hand-written SVG is the existing side, and a text fixture named .svg is the incoming one.
    // Neither can be drawn, yet both preview boxes are made.
    ASSERT_TRUE(MakeFile(existing, FILE_ATTRIBUTE_NORMAL,
                         "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' "
                         "height='10' fill='red'/></svg>"));
    const std::wstring incoming = Put(L"text.txt", incoming_, L"note.svg", 6);
    bool seen = false;
    DuringDialog during(L"ZAVReplaceDialog", [&](HWND d) {
        seen = true;
        EXPECT_EQ(PreviewBoxes(d).size(), 2u);
        PostQuitMessage(3);
    });
    EXPECT_EQ(ShowReplaceDialog(owner_.hwnd, existing, incoming, 1), kReplaceCancel);
    EXPECT_TRUE(seen);
    EXPECT_EQ(FindShownWindow(L"ZAVReplaceDialog"), nullptr);
    EXPECT_TRUE(IsWindowEnabled(owner_.hwnd));
    MSG msg{};
    // The quit message reaches the caller's queue with its code 3.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
    // And a new request after that is asked normally.
    DuringDialog again(L"ZAVReplaceDialog", [&](HWND d) { Click(d, 102); });
    EXPECT_EQ(ShowReplaceDialog(owner_.hwnd, existing, incoming, 1), kReplaceSkipAll);
}
