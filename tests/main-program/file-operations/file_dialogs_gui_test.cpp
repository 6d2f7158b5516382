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
#include "main-program/file-operations/attributes_dialog.h"
#include "tests/support/message_box_probe.h"
#include "tests/support/screen_block.h"
#include "tests/support/test_paths.h"
#include "tests/support/window_driver.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Acting inside a modal dialog: a thread timer fires in the dialog's own message loop, finds the
// newest shown window of the class and runs the action on it once.

struct PendingAction {
    std::wstring className;
    std::function<void(HWND)> action;
};
std::vector<PendingAction> g_pending;
std::vector<HWND> g_handled;

HWND FindShownWindow(const std::wstring& className) {
    struct Search {
        const std::wstring* className;
        HWND found;
    } search{&className, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM lParam) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lParam);
            wchar_t name[64] = {};
            GetClassNameW(hwnd, name, 64);
            if (IsWindowVisible(hwnd) && *s->className == name &&
                std::find(g_handled.begin(), g_handled.end(), hwnd) == g_handled.end()) {
                s->found = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void CALLBACK ActOnDialog(HWND, UINT, UINT_PTR, DWORD) {
    if (g_pending.empty()) return;
    HWND dialog = FindShownWindow(g_pending.back().className);
    if (!dialog) return;
    PendingAction pending = std::move(g_pending.back());
    g_pending.pop_back();
    g_handled.push_back(dialog);
    PumpFor(150);  // let it paint
    pending.action(dialog);
    // An action that failed half-way leaves no dialog behind to hang the test.
    if (IsWindow(dialog)) PostMessageW(dialog, WM_CLOSE, 0, 0);
}

// Runs the action on the next dialog of the class shown while this object lives.
class DuringDialog {
public:
    DuringDialog(const wchar_t* className, std::function<void(HWND)> action) {
        g_pending.push_back({className, std::move(action)});
        timer_ = SetTimer(nullptr, 0, 40, ActOnDialog);
    }
    ~DuringDialog() {
        KillTimer(nullptr, timer_);
        g_pending.clear();
    }
    DuringDialog(const DuringDialog&) = delete;
    DuringDialog& operator=(const DuringDialog&) = delete;

private:
    UINT_PTR timer_ = 0;
};

constexpr wchar_t kOwnerClass[] = L"ZAVFileDialogsTestOwner";

HWND CreateOwner(int x = 100, int y = 80, int width = 900, int height = 700) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = kOwnerClass;
    RegisterClassExW(&wc);
    HWND owner = CreateWindowExW(0, kOwnerClass, L"Владелец", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, width, height,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    PumpFor(50);
    return owner;
}

struct ScopedOwnerWindow {
    HWND hwnd = CreateOwner();
    ~ScopedOwnerWindow() {
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
    }
};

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
    RECT rc = ChildRect(dialog, id);
    return std::to_string(rc.left) + "," + std::to_string(rc.top) + " " + std::to_string(rc.right - rc.left) + "x" +
           std::to_string(rc.bottom - rc.top);
}

std::string ClientSize(HWND hwnd) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    return std::to_string(rc.right) + "x" + std::to_string(rc.bottom);
}

LONG FontWeightOf(HWND control) {
    LOGFONTW lf{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof(lf), &lf);
    return lf.lfWeight;
}

int Check(HWND dialog, int id) { return static_cast<int>(SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0)); }
void Click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
DWORD StyleOf(HWND dialog, int id) { return static_cast<DWORD>(GetWindowLongPtrW(GetDlgItem(dialog, id), GWL_STYLE)); }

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
    bool always = MakeFile(probe, FILE_ATTRIBUTE_NORMAL) && (GetFileAttributesW(probe.c_str()) & FILE_ATTRIBUTE_ARCHIVE);
    DeleteFileW(probe.c_str());
    return always;
}
DWORD AsReadBack(DWORD written, bool archiveAlways) {
    if (!archiveAlways || (written & FILE_ATTRIBUTE_DIRECTORY)) return written;
    return (written & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL)) | FILE_ATTRIBUTE_ARCHIVE;
}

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
    std::wstring path = File(L"снимок.jpg", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    bool seen = false;
    DuringDialog during(L"ZAVAttributesDialog", [&](HWND d) {
        seen = true;
        EXPECT_EQ(WindowText(d), L"Атрибуты файла");
        EXPECT_EQ(GetWindow(d, GW_OWNER), owner_.hwnd);
        EXPECT_FALSE(IsWindowEnabled(owner_.hwnd)) << "the owner is disabled while the dialog runs";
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
            EXPECT_EQ(Placement(d, id), "18," + std::to_string(50 + 26 * i) + " 344x22");
            EXPECT_EQ(Check(d, id), states[i]) << id;
            EXPECT_EQ(StyleOf(d, id) & BS_TYPEMASK, static_cast<DWORD>(BS_AUTOCHECKBOX)) << id;
            EXPECT_TRUE(StyleOf(d, id) & WS_TABSTOP) << id;
            EXPECT_EQ((StyleOf(d, id) & WS_GROUP) != 0, i == 0) << id;
        }
        EXPECT_EQ(GetDlgItem(d, 101), nullptr) << "no note without a grey box";
        EXPECT_EQ(WindowText(GetDlgItem(d, IDOK)), L"ОК");
        EXPECT_EQ(WindowText(GetDlgItem(d, IDCANCEL)), L"Отмена");
        EXPECT_EQ(Placement(d, IDOK), "162,164 96x30");
        EXPECT_EQ(Placement(d, IDCANCEL), "266,164 96x30");
        EXPECT_EQ(StyleOf(d, IDOK) & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
        EXPECT_EQ(GetFocus(), GetDlgItem(d, 110)) << "the focus starts on the first box";

        Click(d, 110);
        EXPECT_EQ(Check(d, 110), BST_UNCHECKED);
        Click(d, IDOK);
    });
    EXPECT_TRUE(ShowAttributesDialog(owner_.hwnd, {path}));
    EXPECT_TRUE(seen);
    EXPECT_EQ(GetFileAttributesW(path.c_str()) & kShown, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_TRUE(IsWindowEnabled(owner_.hwnd));
    EXPECT_EQ(FindShownWindow(L"ZAVAttributesDialog"), nullptr);
}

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
        for (int& state : cycle) {
            Click(d, 111);
            state = Check(d, 111);
        }
        EXPECT_NE(cycle[0], cycle[1]);
        EXPECT_EQ(cycle[2], BST_INDETERMINATE);
        Click(d, IDOK);
    });
    EXPECT_FALSE(ShowAttributesDialog(owner_.hwnd, {hidden, plain})) << "nothing needed writing";
    EXPECT_TRUE(seen);
    EXPECT_EQ(GetFileAttributesW(hidden.c_str()) & kShown, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(GetFileAttributesW(plain.c_str()) & kShown, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
}

// What OK, Cancel and the close box leave on the disk.
TEST_F(AttributesDialogTest, AnswersWriteWhatTheBoxesSay) {
    std::wstring folder = dir_ / L"Фото";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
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
    for (const Case& c : cases) {
        const DWORD before = GetFileAttributesW(c.path.c_str());
        if (std::string(c.name) == "a folder stays a folder") {
            ASSERT_EQ(before & ~0x20u & ~0x80u, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
        }
        DuringDialog during(L"ZAVAttributesDialog", [&](HWND d) {
            for (int id : c.clicks) {
                if (id == 0) {
                    SendMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0);
                } else {
                    Click(d, id);
                }
            }
        });
        EXPECT_EQ(ShowAttributesDialog(owner_.hwnd, {c.path}), c.changed) << c.name;
        DWORD after = GetFileAttributesW(c.path.c_str());
        if (c.path == folder) after &= ~static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE);  // folders may carry it
        EXPECT_EQ(after, AsReadBack(c.expected, archiveAlways_)) << c.name << std::hex << " 0x" << after;
    }
}

// A file whose attributes the system refuses to change: the kernel refuses mode changes of a
// process's own entries in /proc, reached through the runtime's drive of the Linux root.
TEST_F(AttributesDialogTest, AFileThatCannotBeWrittenIsReportedOnce) {
    const std::wstring locked = L"Z:\\proc\\self\\status";
    const DWORD attributes = GetFileAttributesW(locked.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) {
        GTEST_SKIP() << "no read-only entry whose attributes the system refuses to change here";
    }
    std::wstring fine = File(L"ok.txt", FILE_ATTRIBUTE_READONLY);
    MessageBoxSeen seen;
    DuringDialog during(L"ZAVAttributesDialog", [&](HWND d) {
        EXPECT_EQ(Check(d, 110), BST_CHECKED);
        Click(d, 110);
        MessageBoxProbe probe(IDOK);
        Click(d, IDOK);
        seen = probe.Seen();
    });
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
        PostQuitMessage(7);
    });
    EXPECT_FALSE(ShowAttributesDialog(owner_.hwnd, {path}));
    EXPECT_EQ(GetFileAttributesW(path.c_str()) & kShown, AsReadBack(FILE_ATTRIBUTE_READONLY, archiveAlways_));
    EXPECT_EQ(FindShownWindow(L"ZAVAttributesDialog"), nullptr);
    EXPECT_TRUE(IsWindowEnabled(owner_.hwnd));
    MSG msg{};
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
    EXPECT_EQ(GetFileAttributesW(second.c_str()) & kShown, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(GetFileAttributesW(first.c_str()) & kShown, AsReadBack(FILE_ATTRIBUTE_SYSTEM, archiveAlways_));
}
