// The batch rename dialog as the user meets it: a real dialog over real files, driven through its
// controls from inside its own modal loop; the preview read back from the list, the names on the
// disk, the values saved in the settings key and the texts of the message boxes.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/com_init.h"
#include "common/settings.h"
#include "main-program/batch-tools/rename/rename_dialog.h"
#include "main-program/batch-tools/rename/rename_names.h"
#include "tests/support/message_box_probe.h"
#include "tests/support/screen_block.h"
#include "tests/support/test_paths.h"
#include "tests/support/window_driver.h"

namespace {

// The dialog's window class; DuringDialog and FindShownWindow find the dialog on screen by it.
constexpr wchar_t kDialogClass[] = L"ZAVGlimraRename";

// The preview as the user reads it: "old -> new" per row.
std::vector<std::wstring> PreviewRows(HWND dialog) {
    // Column 0 holds the current name and column 1 the new one.
    HWND list = GetDlgItem(dialog, kRenamePreviewId);
    std::vector<std::wstring> rows;
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) rows.push_back(ListItemText(list, row, 0) + L" -> " + ListItemText(list, row, 1));
    return rows;
}

std::wstring ComboText(HWND combo, int index) {
    wchar_t text[128] = {};
    // The buffer holds 127 characters plus the terminator; a longer item gives a marker text
    // instead of being copied in.
    if (SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0) >= 128) return L"<too long>";
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

DWORD StyleOf(HWND dialog, int id) { return static_cast<DWORD>(GetWindowLongPtrW(GetDlgItem(dialog, id), GWL_STYLE)); }
int Check(HWND dialog, int id) { return static_cast<int>(SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0)); }
// BM_CLICK makes the button send its command to the dialog before SendMessage returns, so the
// effect can be checked on the very next line.
void Click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
// Typing into a field: the edit control reports the change to the dialog itself.
void Type(HWND dialog, int id, const std::wstring& text) {
    // Tests read the preview right after this call, so the dialog has to recompute it when the
    // field reports the change.
    SendMessageW(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}
// Choosing a letter case in the drop-down as a user does: the selection and its notification.
void ChooseCase(HWND dialog, int index) {
    HWND combo = GetDlgItem(dialog, kRenameCaseId);
    // CB_SETCURSEL alone sends no notification, so the CBN_SELCHANGE that a user's choice would
    // produce is delivered by hand.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kRenameCaseId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

// The ids of the dialog's children in their order (the tab order), labels and headings left out.
std::vector<int> ControlOrder(HWND dialog) {
    // Children are walked in z-order, which the dialog manager uses as its tab order.
    std::vector<int> ids;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(child);
        // Labels without an id read back as -1 or as 0xFFFF, and these are skipped along with 0.
        if (id > 0 && id != 0xFFFF) ids.push_back(id);
    }
    return ids;
}

// Whether a static child with this text exists (headings and labels have no id).
bool HasStaticText(HWND dialog, const std::wstring& text) {
    // Compares the text of every child, whatever its class.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (WindowText(child) == text) return true;
    }
    return false;
}

// The settings key of the programs is shared with the user's own values: they are copied away
// before and put back after each test, and the process-wide record is put back as well.
class SettingsKeyGuard {
public:
    // The backup key name carries the process id so that two test processes never share one
    // backup.
    SettingsKeyGuard() : backup_(L"Software\\ZAV\\GlimraRenameTestBackup-" + std::to_wstring(GetCurrentProcessId())) {
        HKEY existing = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &existing) == ERROR_SUCCESS) {
            HKEY copy = nullptr;
            if (RegCreateKeyExW(HKEY_CURRENT_USER, backup_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &copy,
                                nullptr) == ERROR_SUCCESS) {
                // existed_ is set only when the copy succeeded; only then does the destructor copy
                // the backup back.
                existed_ = RegCopyTreeW(existing, nullptr, copy) == ERROR_SUCCESS;
                RegCloseKey(copy);
            }
            RegCloseKey(existing);
        }
        // Each test begins with no settings key at all, so anything found there later was written
        // during the test.
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
    }
    ~SettingsKeyGuard() {
        // Puts back the process-wide record first, then replaces whatever the test wrote with the
        // backup, and finally removes the backup key.
        GetSettings() = record_;
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
        if (!existed_) return;
        HKEY from = nullptr, to = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, backup_.c_str(), 0, KEY_READ, &from) == ERROR_SUCCESS) {
            if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &to,
                                nullptr) == ERROR_SUCCESS) {
                RegCopyTreeW(from, nullptr, to);
                RegCloseKey(to);
            }
            RegCloseKey(from);
        }
        RegDeleteTreeW(HKEY_CURRENT_USER, backup_.c_str());
    }
    SettingsKeyGuard(const SettingsKeyGuard&) = delete;
    SettingsKeyGuard& operator=(const SettingsKeyGuard&) = delete;

private:
    std::wstring backup_;
    bool existed_ = false;
    // Initialised in member order before the constructor body runs, so it captures the record as
    // it was before the test changed anything.
    Settings record_ = GetSettings();
};

// The guard removed the key at the start, so a key found here was created by the dialog; used to
// show that cancelling wrote nothing.
bool SettingsKeyExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// The values the dialog opens with unless a test says otherwise. Every attempt to rename stores
// the dialog's values, so a table's cases start from these again.
void UseStartingRenameSettings() {
    // Only the in-memory record is set; the key stays absent until the dialog stores something.
    Settings& s = GetSettings();
    s.RenameUsePattern = true;
    s.RenamePattern = L"Фото_###";
    s.RenameStartAt = 1;
    s.RenameCase = 0;
    s.RenameFind.clear();
    s.RenameReplace.clear();
}

// Members are built in declaration order: the settings key is cleared first and restored last,
// after the owner window, the folder and COM are gone.
class RenameDialogTest : public ::testing::Test {
protected:
    void SetUp() override { UseStartingRenameSettings(); }
    void TearDown() override {
        if (IsWindow(owner_)) DestroyWindow(owner_);
    }
    // Files in the temporary folder, file k holding the text "k"; their paths in the same order.
    std::vector<std::wstring> Files(const std::vector<std::wstring>& names) {
        // File k holds the text of k, so reading a file back shows which original ended up under
        // which name.
        std::vector<std::wstring> paths;
        for (size_t k = 0; k < names.size(); ++k) {
            paths.push_back(dir_ / names[k]);
            EXPECT_TRUE(WriteTextFile(paths.back(), std::to_string(k))) << "cannot make the file";
        }
        return paths;
    }
    SettingsKeyGuard settingsKey_;
    ScopedComInit com_{COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE};
    TempFolder dir_;
    HWND owner_ = CreateOwnerWindow();
};

// Only leading digits count: "12a3" gives 12, a sign or a letter first gives 0, and anything above
// 999999, even a number too long for an int, gives 999999.
TEST(RenameStart, TheTypedTextGivesItsLeadingDigits) {
    struct Case {
        const wchar_t* text;
        int value;
    };
    const Case cases[] = {
        {L"", 0},   {L"0", 0},          {L"12", 12},        {L"007", 7},
        {L"12a3", 12}, {L"abc", 0},     {L"999999", 999999}, {L"99999999999999999999", 999999},
        {L"-5", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseRenameStart(c.text), c.value) << c.text;
}

TEST_F(RenameDialogTest, ShowsItsControlsWithTheStoredValues) {
    // The stored values differ from the starting ones in every field, so each control must show
    // what was stored rather than a default.
    Settings& s = GetSettings();
    s.RenameUsePattern = false;
    s.RenamePattern = L"Снимок_##";
    s.RenameStartAt = 5;
    s.RenameCase = 2;
    s.RenameFind = L"img";
    s.RenameReplace = L"pic";
    const std::vector<std::wstring> paths = Files({L"img_a.jpg", L"b.png"});
    bool seen = false;
    DuringDialog during(kDialogClass, [&](HWND d) {
        seen = true;
        EXPECT_EQ(WindowText(d), L"Пакетное переименование");
        EXPECT_EQ(GetWindow(d, GW_OWNER), owner_);
        EXPECT_FALSE(IsWindowEnabled(owner_)) << "the owner waits while the dialog is open";
        RECT client{};
        GetClientRect(d, &client);
        EXPECT_EQ(client.right, 560);
        // 100 the box, 106 the hint, 101 the pattern, 102 the start number, 103 its spin, 107
        // find, 108 replace, 104 the case list, 105 the preview, then the OK and Cancel buttons.
        EXPECT_EQ(ControlOrder(d), (std::vector<int>{100, 106, 101, 102, 103, 107, 108, 104, 105, 1, 2}));
        for (const wchar_t* text : {L"Шаблон имени", L"Шаблон:", L"Начать с:", L"Замена и регистр", L"Найти:",
                                    L"Заменить на:", L"Регистр:", L"Предпросмотр"}) {
            EXPECT_TRUE(HasStaticText(d, text)) << "no text " << testing::PrintToString(std::wstring(text));
        }

        EXPECT_EQ(WindowText(GetDlgItem(d, 100)), L"Переименовать по шаблону");
        EXPECT_EQ(StyleOf(d, 100) & BS_TYPEMASK, static_cast<DWORD>(BS_AUTOCHECKBOX));
        EXPECT_EQ(Check(d, 100), BST_UNCHECKED);
        EXPECT_EQ(WindowText(GetDlgItem(d, 106)),
                  L"«#» — позиция номера (### даёт 001, 002…), «*» — исходное имя файла.");
        // Compares the darkest pixel drawn inside the hint with the system's grey text colour,
        // allowing a distance of 40.
        EXPECT_TRUE(ColourNear(DarkestPixelIn(d, 106), GetSysColor(COLOR_GRAYTEXT), 40))
            << "the hint is grey: " << std::hex << DarkestPixelIn(d, 106);
        EXPECT_EQ(WindowText(GetDlgItem(d, 101)), L"Снимок_##");
        EXPECT_EQ(WindowText(GetDlgItem(d, 102)), L"5");
        EXPECT_TRUE(StyleOf(d, 102) & ES_NUMBER) << "the start field takes digits only";
        HWND spin = GetDlgItem(d, 103);
        // The spin is attached to the start field and has the same 0 to 999999 range that
        // ParseRenameStart clamps to.
        EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(spin, UDM_GETBUDDY, 0, 0)), GetDlgItem(d, 102));
        int low = -1, high = -1;
        SendMessageW(spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
        EXPECT_EQ(low, 0);
        EXPECT_EQ(high, 999999);
        EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 5);
        EXPECT_EQ(WindowText(GetDlgItem(d, 107)), L"img");
        EXPECT_EQ(WindowText(GetDlgItem(d, 108)), L"pic");

        HWND combo = GetDlgItem(d, 104);
        // The low two bits of the style hold the combo box type; a drop-down list cannot be typed
        // into.
        EXPECT_EQ(StyleOf(d, 104) & 3, static_cast<DWORD>(CBS_DROPDOWNLIST));
        ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 4);
        EXPECT_EQ(ComboText(combo, 0), L"Не менять");
        EXPECT_EQ(ComboText(combo, 1), L"нижний регистр");
        EXPECT_EQ(ComboText(combo, 2), L"ВЕРХНИЙ РЕГИСТР");
        EXPECT_EQ(ComboText(combo, 3), L"Каждое Слово С Заглавной");
        // Index 2 is the stored RenameCase of 2.
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);

        HWND list = GetDlgItem(d, 105);
        EXPECT_EQ(StyleOf(d, 105) & LVS_TYPEMASK, static_cast<DWORD>(LVS_REPORT));
        const DWORD extended = static_cast<DWORD>(SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
        EXPECT_EQ(extended & (LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER),
                  static_cast<DWORD>(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER));
        EXPECT_EQ(ListColumnTitle(list, 0), L"Было");
        EXPECT_EQ(ListColumnTitle(list, 1), L"Станет");
        // The list's 508 pixels minus a vertical scroll bar, split between the two columns; with a
        // 17-pixel scroll bar each column is 245.
        const int width = (508 - GetSystemMetrics(SM_CXVSCROLL)) / 2;
        EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), width);
        EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0), width);

        EXPECT_EQ(WindowText(GetDlgItem(d, 1)), L"Переименовать");
        EXPECT_EQ(WindowText(GetDlgItem(d, 2)), L"Отмена");
        EXPECT_EQ(StyleOf(d, 1) & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));

        // Computed on opening: no pattern, the find and replace, upper case.
        EXPECT_EQ(PreviewRows(d), (std::vector<std::wstring>{L"img_a.jpg -> PIC_A.JPG", L"b.png -> B.PNG"}));
        // Cancel ends the dialog's modal loop, so ShowBatchRenameDialog returns only after this
        // callback has finished.
        Click(d, 2);
    });
    // A sentinel that shows the first-name output is left alone when the dialog is cancelled.
    std::wstring first = L"untouched";
    EXPECT_FALSE(ShowBatchRenameDialog(owner_, paths, &first));
    EXPECT_TRUE(seen);
    EXPECT_EQ(first, L"untouched");
    EXPECT_EQ(SortedNamesIn(dir_.path()), (std::vector<std::wstring>{L"b.png", L"img_a.jpg"}));
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_EQ(FindShownWindow(kDialogClass), nullptr);
    EXPECT_FALSE(SettingsKeyExists()) << "cancelling stores nothing";
}

// Every edit of the fields, the box and the drop-down computes the preview again.
TEST_F(RenameDialogTest, ThePreviewFollowsEveryEdit) {
    // The steps run in one dialog session and build on each other, so each expected list reflects
    // every edit before it, not just its own.
    const std::vector<std::wstring> paths = Files({L"my photo.JPG", L"IMG_0042.jpeg", L"notes"});
    struct Step {
        const char* name;
        std::function<void(HWND)> edit;
        std::vector<std::wstring> rows;
    };
    const Step steps[] = {
        {"on opening", [](HWND) {},
         {L"my photo.JPG -> Фото_001.JPG", L"IMG_0042.jpeg -> Фото_002.jpeg", L"notes -> Фото_003"}},
        {"start 7", [](HWND d) { Type(d, 102, L"7"); },
         {L"my photo.JPG -> Фото_007.JPG", L"IMG_0042.jpeg -> Фото_008.jpeg", L"notes -> Фото_009"}},
        {"the up arrow in the start field",
         [](HWND d) {
             // The up arrow in the start field moves 7 to 8, and the preview must follow it as it
             // follows a typed digit.
             SendMessageW(GetDlgItem(d, 102), WM_KEYDOWN, VK_UP, 0);
             SendMessageW(GetDlgItem(d, 102), WM_KEYUP, VK_UP, 0);
         },
         {L"my photo.JPG -> Фото_008.JPG", L"IMG_0042.jpeg -> Фото_009.jpeg", L"notes -> Фото_010"}},
        {"pattern with the name", [](HWND d) { Type(d, 101, L"*-#"); },
         {L"my photo.JPG -> my photo-8.JPG", L"IMG_0042.jpeg -> IMG_0042-9.jpeg", L"notes -> notes-10"}},
        {"start 0 counts from 1", [](HWND d) { Type(d, 102, L"0"); },
         {L"my photo.JPG -> my photo-1.JPG", L"IMG_0042.jpeg -> IMG_0042-2.jpeg", L"notes -> notes-3"}},
        {"find", [](HWND d) { Type(d, 107, L"IMG_"); },
         {L"my photo.JPG -> my photo-1.JPG", L"IMG_0042.jpeg -> 0042-2.jpeg", L"notes -> notes-3"}},
        {"replace", [](HWND d) { Type(d, 108, L"снимок "); },
         {L"my photo.JPG -> my photo-1.JPG", L"IMG_0042.jpeg -> снимок 0042-2.jpeg", L"notes -> notes-3"}},
        {"pattern off", [](HWND d) { Click(d, 100); },
         {L"my photo.JPG -> my photo.JPG", L"IMG_0042.jpeg -> снимок 0042.jpeg", L"notes -> notes"}},
        {"each word with a capital", [](HWND d) { ChooseCase(d, 3); },
         {L"my photo.JPG -> My Photo.Jpg", L"IMG_0042.jpeg -> Снимок 0042.Jpeg", L"notes -> Notes"}},
        {"upper case", [](HWND d) { ChooseCase(d, 2); },
         {L"my photo.JPG -> MY PHOTO.JPG", L"IMG_0042.jpeg -> СНИМОК 0042.JPEG", L"notes -> NOTES"}},
        {"lower case", [](HWND d) { ChooseCase(d, 1); },
         {L"my photo.JPG -> my photo.jpg", L"IMG_0042.jpeg -> снимок 0042.jpeg", L"notes -> notes"}},
        {"pattern on again", [](HWND d) { Click(d, 100); },
         {L"my photo.JPG -> my photo-1.jpg", L"IMG_0042.jpeg -> снимок 0042-2.jpeg", L"notes -> notes-3"}},
    };
    bool seen = false;
    DuringDialog during(kDialogClass, [&](HWND d) {
        seen = true;
        for (const Step& step : steps) {
            step.edit(d);
            EXPECT_EQ(PreviewRows(d), step.rows) << step.name;
        }
        Click(d, 2);
    });
    // The first-name output may be null.
    EXPECT_FALSE(ShowBatchRenameDialog(owner_, paths, nullptr));
    EXPECT_TRUE(seen);
    EXPECT_EQ(SortedNamesIn(dir_.path()), (std::vector<std::wstring>{L"IMG_0042.jpeg", L"my photo.JPG", L"notes"}));
}

// Renaming for real: the names on the disk, the first new name, the stored values with the start
// number as typed.
TEST_F(RenameDialogTest, RenamesTheFilesAndStoresTheValuesAsTyped) {
    // Given out of alphabetical order: numbering follows the order given, so b.jpg, the first,
    // gets number 001.
    const std::vector<std::wstring> paths = Files({L"b.jpg", L"a.JPG", L"c.png"});
    bool seen = false;
    DuringDialog during(kDialogClass, [&](HWND d) {
        seen = true;
        // A start of 0 still numbers from 001, while the 0 as typed is what gets stored.
        Type(d, 102, L"0");
        // Lower case applies to the Cyrillic pattern too, so every new name starts with a small
        // letter.
        ChooseCase(d, 1);
        Type(d, 107, L"x");
        Type(d, 108, L"y");
        Click(d, 1);
    });
    std::wstring first;
    EXPECT_TRUE(ShowBatchRenameDialog(owner_, paths, &first));
    EXPECT_TRUE(seen);
    EXPECT_EQ(first, L"фото_001.jpg");
    EXPECT_EQ(SortedNamesIn(dir_.path()),
              (std::vector<std::wstring>{L"фото_001.jpg", L"фото_002.jpg", L"фото_003.png"}));
    // The contents prove the order: b.jpg, given first and holding 0, became number 001.
    EXPECT_EQ(ReadTextFile(dir_ / L"фото_001.jpg"), "0");
    EXPECT_EQ(ReadTextFile(dir_ / L"фото_002.jpg"), "1");
    EXPECT_EQ(ReadTextFile(dir_ / L"фото_003.png"), "2");
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_EQ(FindShownWindow(kDialogClass), nullptr);

    // The values went into the record and into the key, the start number 0 as typed.
    EXPECT_EQ(GetSettings().RenameStartAt, 0);
    Settings stored;
    // A separate Settings loaded from the key, so the checks cover what reached the registry and
    // not just the record.
    stored.Load();
    EXPECT_TRUE(stored.RenameUsePattern);
    EXPECT_EQ(stored.RenamePattern, L"Фото_###");
    EXPECT_EQ(stored.RenameStartAt, 0);
    EXPECT_EQ(stored.RenameCase, 1);
    EXPECT_EQ(stored.RenameFind, L"x");
    EXPECT_EQ(stored.RenameReplace, L"y");
}

// Names held by other files of the selection are free: the files exchange them through temporary
// names.
TEST_F(RenameDialogTest, FilesTakeEachOthersNames) {
    struct Case {
        const char* name;
        std::vector<std::wstring> files;  // in the order given to the dialog; file k holds "k"
        std::function<void(HWND)> edit;
        std::vector<std::wstring> after;  // the name file k ends with
    };
    // First case: 2.jpg becomes 1.jpg while 1.jpg becomes 2.jpg, a swap. Second: a.jpg wants
    // ab.jpg, which ab.jpg gives up for abb.jpg. Third: every target equals its own source.
    const Case cases[] = {
        {"a and b exchange through the running number",
         {L"2.jpg", L"1.jpg"},
         [](HWND d) { Type(d, 101, L"#"); },
         {L"1.jpg", L"2.jpg"}},
        {"a chain through find and replace",
         {L"a.jpg", L"ab.jpg"},
         [](HWND d) {
             Click(d, 100);
             Type(d, 107, L"a");
             Type(d, 108, L"ab");
         },
         {L"ab.jpg", L"abb.jpg"}},
        {"unchanged names are moved away and back",
         {L"a.jpg", L"b.jpg", L"c.jpg"},
         [](HWND d) { Type(d, 101, L"*"); },
         {L"a.jpg", L"b.jpg", L"c.jpg"}},
    };
    for (const Case& c : cases) {
        // Each rename stores the dialog's values, so every case resets them before its dialog
        // opens.
        UseStartingRenameSettings();
        // A fresh folder per case keeps one case's files out of the next.
        TempFolder folder;
        std::vector<std::wstring> paths;
        for (size_t k = 0; k < c.files.size(); ++k) {
            paths.push_back(folder / c.files[k]);
            ASSERT_TRUE(WriteTextFile(paths.back(), std::to_string(k)));
        }
        MessageBoxSeen box;
        DuringDialog during(kDialogClass, [&](HWND d) {
            c.edit(d);
            MessageBoxProbe probe(IDOK, 1500);  // none is expected; one would be answered and shown
            Click(d, 1);
            box = probe.Seen();
        });
        std::wstring first;
        EXPECT_TRUE(ShowBatchRenameDialog(owner_, paths, &first)) << c.name;
        // Any box here would mean the exchange of names was treated as a conflict.
        EXPECT_FALSE(box.appeared) << c.name << ": " << testing::PrintToString(box.text);
        EXPECT_TRUE(during.Acted()) << c.name;
        EXPECT_EQ(first, c.after[0]) << c.name;
        std::vector<std::wstring> expected = c.after;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(SortedNamesIn(folder.path()), expected) << c.name;
        for (size_t k = 0; k < c.after.size(); ++k) {
            // The contents show that each file, not merely some file, got its expected name.
            EXPECT_EQ(ReadTextFile(folder / c.after[k]), std::to_string(k)) << c.name << ": " << k;
        }
    }
}

// Names that cannot be given are refused before any file moves; the dialog stays open for a
// correction and the values are saved all the same.
TEST_F(RenameDialogTest, RefusesBadNamesBeforeAnythingMoves) {
    struct Case {
        const char* name;
        std::vector<std::wstring> files;
        std::vector<std::wstring> others;  // unrelated files in the same folder
        std::function<void(HWND)> edit;
        std::wstring message;
    };
    // A pattern with no # gives one name twice; "x" with the case kept gives x.jpg and x.JPG,
    // equal on a case-insensitive file system; "con" twice is reported as a duplicate, not as a
    // reserved name; the default pattern gives the second file the name an unselected file already
    // has; the last four each break one rule with a single file.
    const Case cases[] = {
        {"a pattern without a number", {L"a.jpg", L"b.jpg"}, {}, [](HWND d) { Type(d, 101, L"Фото"); },
         kRenameDuplicatesText},
        {"names that differ in case only", {L"a.jpg", L"b.JPG"}, {}, [](HWND d) {
             Type(d, 101, L"x");
             ChooseCase(d, 0);
         },
         kRenameDuplicatesText},
        {"duplicates are named before any other problem", {L"a.jpg", L"b.jpg"}, {},
         [](HWND d) { Type(d, 101, L"con"); }, kRenameDuplicatesText},
        {"a name taken by a file outside the selection", {L"a.jpg", L"b.jpg"}, {L"Фото_002.jpg"},
         [](HWND) {}, L"Файл «Фото_002.jpg» уже есть в папке. Выберите другое имя."},
        {"a forbidden character", {L"a.jpg"}, {}, [](HWND d) { Type(d, 101, L"a:#"); },
         L"В имени «a:1.jpg» нельзя использовать символы  \\ / : * ? \" < > |"},
        {"an empty name", {L"a"}, {}, [](HWND d) {
             Click(d, 100);
             Type(d, 107, L"a");
         },
         L"Новое имя не может быть пустым."},
        {"a trailing dot", {L"a"}, {}, [](HWND d) { Type(d, 101, L"#."); },
         L"Имя «1.» не может оканчиваться точкой или пробелом."},
        {"a device name", {L"a.txt"}, {}, [](HWND d) { Type(d, 101, L"con"); },
         L"Имя «con.txt» зарезервировано системой."},
    };
    for (const Case& c : cases) {
        UseStartingRenameSettings();
        TempFolder folder;
        std::vector<std::wstring> paths;
        for (const std::wstring& name : c.files) {
            paths.push_back(folder / name);
            ASSERT_TRUE(WriteTextFile(paths.back(), "selected"));
        }
        for (const std::wstring& name : c.others) ASSERT_TRUE(WriteTextFile(folder / name, "other"));
        const std::vector<std::wstring> before = SortedNamesIn(folder.path());
        // Removed before each case, so the pattern read back afterwards can only come from this
        // case's refused attempt.
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);

        bool openAfter = false;
        std::vector<std::wstring> namesMeanwhile;
        MessageBoxSeen box;
        std::wstring patternShown;
        DuringDialog during(kDialogClass, [&](HWND d) {
            c.edit(d);
            // Read before the click so it can be compared with what the refused attempt saved.
            patternShown = WindowText(GetDlgItem(d, kRenamePatternId));
            MessageBoxProbe probe(IDOK);
            Click(d, 1);
            box = probe.Seen();
            // The dialog must still be shown after the box was answered.
            openAfter = IsWindow(d) && IsWindowVisible(d);
            // Names read while the dialog is still open show that nothing moved before the
            // refusal.
            namesMeanwhile = SortedNamesIn(folder.path());
            // Cancel then closes the dialog, so ShowBatchRenameDialog reports no rename.
            Click(d, 2);
        });
        std::wstring first = L"untouched";
        EXPECT_FALSE(ShowBatchRenameDialog(owner_, paths, &first)) << c.name;
        EXPECT_TRUE(during.Acted()) << c.name;
        EXPECT_EQ(first, L"untouched") << c.name;
        ASSERT_TRUE(box.appeared) << c.name;
        EXPECT_EQ(box.caption, L"ZAV Glimra") << c.name;
        EXPECT_EQ(box.text, c.message) << c.name;
        EXPECT_TRUE(box.hasIcon) << c.name;
        EXPECT_TRUE(openAfter) << c.name << ": the dialog stays open for a correction";
        EXPECT_EQ(namesMeanwhile, before) << c.name;
        EXPECT_EQ(SortedNamesIn(folder.path()), before) << c.name;
        Settings stored;
        stored.Load();
        EXPECT_EQ(stored.RenamePattern, patternShown) << c.name << ": the values are saved even when refused";
    }
}

// A file that cannot be moved at all: nothing is renamed, the error is shown, the dialog stays.
TEST_F(RenameDialogTest, AFileThatCannotMoveLeavesEveryNameAsItWas) {
    const std::vector<std::wstring> paths = Files({L"a.jpg", L"b.jpg"});
    // Held open without sharing deletion, the second file cannot be renamed while the first can.
    HANDLE held = CreateFileW(paths[1].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const std::wstring probePath = dir_ / L"probe.tmp";
    // If the move succeeds anyway it is undone and the test is skipped, since no failing move can
    // be produced here.
    const bool movable = MoveFileExW(paths[1].c_str(), probePath.c_str(), 0) != FALSE;
    if (movable) {
        MoveFileExW(probePath.c_str(), paths[1].c_str(), 0);
        CloseHandle(held);
        GTEST_SKIP() << "this runtime renames a file that is open without delete sharing; no way to make a move fail";
    }
    bool openAfter = false;
    std::vector<MessageBoxSeen> boxes;
    DuringDialog during(kDialogClass, [&](HWND d) {
        // A second box would be answered too, and counted.
        MessageBoxProbe probe({IDOK, IDOK}, 4000);
        Click(d, 1);
        openAfter = IsWindow(d) && IsWindowVisible(d);
        // Cancel only if the dialog survived, so a dialog that closed wrongly shows up in
        // openAfter rather than as a hang.
        if (openAfter) Click(d, 2);
        boxes = probe.AllSeen();
    });
    EXPECT_FALSE(ShowBatchRenameDialog(owner_, paths, nullptr));
    // The handle stays open until the dialog returns, so b.jpg cannot move at any point of the
    // attempt.
    CloseHandle(held);
    ASSERT_EQ(boxes.size(), 1u) << "one message, the error";
    const MessageBoxSeen& box = boxes.front();
    ASSERT_TRUE(box.appeared);
    EXPECT_EQ(box.caption, L"ZAV Glimra");
    EXPECT_EQ(box.text, L"Не удалось переименовать файлы.");
    EXPECT_TRUE(box.hasIcon);
    EXPECT_TRUE(openAfter);
    // a.jpg could have moved on its own, yet it is back under its old name with its own content:
    // nothing stays renamed when one move fails.
    EXPECT_EQ(SortedNamesIn(dir_.path()), (std::vector<std::wstring>{L"a.jpg", L"b.jpg"}));
    EXPECT_EQ(ReadTextFile(paths[0]), "0");
    EXPECT_EQ(ReadTextFile(paths[1]), "1");
}

// A name the file system itself rejects (longer than a name may be) passes the checks; that file
// keeps its old name, the others are renamed, and the count is shown.
TEST_F(RenameDialogTest, AFileThatCannotTakeItsNameKeepsItsOldOne) {
    const std::vector<std::wstring> paths = Files({L"a.jpg", L"b.jpg"});
    const std::wstring tooLong(300, L'x');
    const std::wstring probePath = dir_ / (tooLong + L".jpg");
    // If a 304-character name is accepted here, the move is undone and the test skipped.
    if (MoveFileExW(paths[1].c_str(), probePath.c_str(), 0)) {
        MoveFileExW(probePath.c_str(), paths[1].c_str(), 0);
        GTEST_SKIP() << "this runtime takes a file name of 304 characters; no name here that the checks pass and "
                        "the file system refuses";
    }
    std::vector<MessageBoxSeen> boxes;
    DuringDialog during(kDialogClass, [&](HWND d) {
        // Pattern off, b replaced by 300 x characters, upper case: a.jpg becomes A.JPG and b.jpg
        // asks for a name the file system refuses.
        Click(d, kRenameUsePatternId);
        Type(d, kRenameFindId, L"b");
        Type(d, kRenameReplaceId, tooLong);
        Type(d, kRenamePatternId, L"");
        ChooseCase(d, 2);
        MessageBoxProbe probe({IDOK, IDOK}, 4000);
        Click(d, 1);
        boxes = probe.AllSeen();
    });
    std::wstring first;
    // The partial rename still counts as done, and the first file's new name is reported.
    EXPECT_TRUE(ShowBatchRenameDialog(owner_, paths, &first));
    EXPECT_EQ(first, L"A.JPG");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"ZAV Glimra");
    EXPECT_EQ(boxes[0].text, L"Не удалось переименовать файлов: 1.\nОстальные переименованы.");
    EXPECT_TRUE(boxes[0].hasIcon);
    EXPECT_EQ(SortedNamesIn(dir_.path()), (std::vector<std::wstring>{L"A.JPG", L"b.jpg"}));
    EXPECT_EQ(ReadTextFile(dir_ / L"A.JPG"), "0");
    EXPECT_EQ(ReadTextFile(paths[1]), "1");
    // Unlike a refusal, a partial rename closes the dialog.
    EXPECT_EQ(FindShownWindow(kDialogClass), nullptr);
}

// When the first file is the one that keeps its old name, that old name is what the caller
// selects afterwards.
TEST_F(RenameDialogTest, TheFirstNameReportedIsTheOneOnDisk) {
    // b.jpg is now first and is the file that fails, so the name reported is its old one.
    const std::vector<std::wstring> paths = Files({L"b.jpg", L"a.jpg"});
    const std::wstring tooLong(300, L'x');
    const std::wstring probePath = dir_ / (tooLong + L".jpg");
    if (MoveFileExW(paths[0].c_str(), probePath.c_str(), 0)) {
        MoveFileExW(probePath.c_str(), paths[0].c_str(), 0);
        GTEST_SKIP() << "this runtime takes a file name of 304 characters; no name here that the checks pass and "
                        "the file system refuses";
    }
    DuringDialog during(kDialogClass, [&](HWND d) {
        Click(d, kRenameUsePatternId);
        Type(d, kRenameFindId, L"b");
        Type(d, kRenameReplaceId, tooLong);
        Type(d, kRenamePatternId, L"");
        ChooseCase(d, 2);
        MessageBoxProbe probe({IDOK, IDOK}, 4000);
        Click(d, 1);
        // Answers the box; its text is checked in the previous test.
        probe.AllSeen();
    });
    std::wstring first;
    EXPECT_TRUE(ShowBatchRenameDialog(owner_, paths, &first));
    EXPECT_EQ(first, L"b.jpg");
    EXPECT_EQ(SortedNamesIn(dir_.path()), (std::vector<std::wstring>{L"A.JPG", L"b.jpg"}));
}

// Cancel, the close box and Escape end without renaming; Enter renames as the default button.
TEST_F(RenameDialogTest, TheWaysOutAndEnter) {
    struct Case {
        const char* name;
        std::function<void(HWND)> act;
        bool renamed;
    };
    // The keys go through the dialog-message filter, as in the dialog's own loop.
    auto pumpUntilGone = [](HWND d) {
        const DWORD start = GetTickCount();
        // Unsigned subtraction keeps the timeout correct when the tick count wraps.
        while (IsWindow(d) && GetTickCount() - start < 3000) {
            MSG msg;
            if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                Sleep(5);
                continue;
            }
            if (!IsDialogMessageW(d, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    };
    const Case cases[] = {
        {"Отмена", [](HWND d) { Click(d, 2); }, false},
        {"close box", [](HWND d) { SendMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0); }, false},
        {"Escape in the pattern field",
         [&](HWND d) {
             SetFocus(GetDlgItem(d, 101));
             PostMessageW(GetDlgItem(d, 101), WM_KEYDOWN, VK_ESCAPE, 0);
             pumpUntilGone(d);
         },
         false},
        {"Enter in the pattern field",
         [&](HWND d) {
             SetFocus(GetDlgItem(d, 101));
             PostMessageW(GetDlgItem(d, 101), WM_KEYDOWN, VK_RETURN, 0);
             pumpUntilGone(d);
         },
         true},
    };
    for (const Case& c : cases) {
        UseStartingRenameSettings();
        TempFolder folder;
        const std::vector<std::wstring> paths = {folder / L"a.jpg", folder / L"b.jpg"};
        for (const std::wstring& path : paths) ASSERT_TRUE(WriteTextFile(path, "x"));
        bool closed = false;
        DuringDialog during(kDialogClass, [&](HWND d) {
            c.act(d);
            // The window must already be destroyed when act returns, whichever way out was taken.
            closed = !IsWindow(d);
        });
        EXPECT_EQ(ShowBatchRenameDialog(owner_, paths, nullptr), c.renamed) << c.name;
        EXPECT_TRUE(closed) << c.name;
        EXPECT_TRUE(IsWindowEnabled(owner_)) << c.name;
        // Enter renames with the starting pattern, giving numbers 001 and 002.
        const std::vector<std::wstring> expected =
            c.renamed ? std::vector<std::wstring>{L"Фото_001.jpg", L"Фото_002.jpg"}
                      : std::vector<std::wstring>{L"a.jpg", L"b.jpg"};
        EXPECT_EQ(SortedNamesIn(folder.path()), expected) << c.name;
    }
}

TEST_F(RenameDialogTest, AnEmptyListEndsAtOnce) {
    std::wstring first = L"untouched";
    // An empty list returns false at once, shows no window and leaves the output untouched.
    EXPECT_FALSE(ShowBatchRenameDialog(owner_, {}, &first));
    EXPECT_EQ(first, L"untouched");
    EXPECT_EQ(FindShownWindow(kDialogClass), nullptr);
    EXPECT_TRUE(IsWindowEnabled(owner_));
}

}  // namespace
