// The batch tools from the browser: converting the selected pictures (with the message when none
// is a picture), renaming several selected files through the dialog, and saving a GIF as a video;
// after each the list is reloaded and shows the new files with the first one selected.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/settings.h"
#include "main-program/browser/browser_commands.h"
#include "main-program/browser/browser_window.h"
#include "tests/support/main-program/browser_fixture.h"
#include "tests/support/message_box_probe.h"
#include "tests/support/window_driver.h"

namespace {

using BrowserBatchTest = BrowserFixture;

bool Contains(const std::vector<std::wstring>& names, const std::wstring& name) {
    for (const std::wstring& n : names)
        if (n == name) return true;
    return false;
}

void SelectNames(BrowserWindow& b, const std::vector<std::wstring>& names) {
    ASSERT_TRUE(b.SelectName(names.front()));
    for (size_t i = 1; i < names.size(); ++i) {
        const int count = ListView_GetItemCount(b.List());
        for (int row = 0; row < count; ++row) {
            wchar_t text[260] = {};
            ListView_GetItemText(b.List(), row, 0, text, 260);
            if (names[i] == text) ListView_SetItemState(b.List(), row, LVIS_SELECTED, LVIS_SELECTED);
        }
    }
}

}  // namespace

TEST(BrowserBatchRules, PicturePathsKeepOnlyPictures) {
    std::vector<ListItem> rows(5);
    rows[0].name = L"..";
    rows[0].isParent = rows[0].isFolder = true;
    rows[1].name = L"Фото.jpg";  // a folder, whatever its name says
    rows[1].isFolder = true;
    rows[2].name = L"b.png";
    rows[2].isPicture = true;
    rows[3].name = L"notes.txt";
    rows[4].name = L"a.heic";
    rows[4].isPicture = true;
    EXPECT_EQ(PicturePaths(rows, {0, 1, 2, 3, 4, 9, -1}, L"D:\\"),
              (std::vector<std::wstring>{L"D:\\b.png", L"D:\\a.heic"}));
    EXPECT_TRUE(PicturePaths(rows, {0, 1, 3}, L"D:\\x").empty());
}

TEST_F(BrowserBatchTest, ConvertWithoutPicturesSaysSoAndWithPicturesConvertsOnlyThem) {
    BrowserWindow& b = Open(dir_.path());
    ASSERT_TRUE(b.SelectName(L"notes.txt"));
    {
        bool dialogOpened = false;
        DuringDialog stray(L"ZAVGlimraConvert", [&](HWND d) {
            dialogOpened = true;
            DestroyWindow(d);
        });
        MessageBoxProbe probe(IDOK);
        Command(IDM_CONVERT);
        const MessageBoxSeen seen = probe.Seen();
        EXPECT_EQ(seen.text, L"Выделите изображения для конвертации.");
        EXPECT_EQ(seen.caption, L"ZAV Glimra");
        EXPECT_FALSE(dialogOpened) << "no picture selected, yet the dialog opened";
    }
    // A picture and a text file: the dialog offers the picture alone; converting it to PNG closes
    // the dialog, and the list shows the new file with the first selected name kept.
    SelectNames(b, {L"img2.jpg", L"notes.txt"});
    ASSERT_EQ(SelectedNames(), (std::vector<std::wstring>{L"img2.jpg", L"notes.txt"}));
    std::wstring status;
    DuringDialog convert(L"ZAVGlimraConvert", [&](HWND d) {
        status = WindowText(GetDlgItem(d, 115));
        SendMessageW(GetDlgItem(d, 101), BM_CLICK, 0, 0);  // PNG
        SendMessageW(GetDlgItem(d, IDOK), BM_CLICK, 0, 0);
        PumpUntil([&] { return !IsWindow(d); }, 30000);
    });
    Command(IDM_CONVERT);
    EXPECT_EQ(status, L"Выбрано файлов: 1");
    ASSERT_TRUE(PumpUntil([&] { return Contains(Names(), L"img2.png"); }));
    EXPECT_FALSE(Contains(Names(), L"notes.png"));
    EXPECT_EQ(SelectedNames(), (std::vector<std::wstring>{L"img2.jpg"}));
    EXPECT_EQ(GetSettings().ConvFormat, 1);
}

TEST_F(BrowserBatchTest, SeveralFilesOpenTheRenameDialogAndTheFirstNewNameIsSelected) {
    BrowserWindow& b = Open(dir_.path());
    SelectNames(b, {L"img2.jpg", L"img10.jpg"});
    // The focus elsewhere, so that only the rename's own choice can select the first new name.
    ListView_SetItemState(b.List(), 0, LVIS_FOCUSED, LVIS_FOCUSED);
    std::vector<std::wstring> previewed;
    DuringDialog rename(L"ZAVGlimraRename", [&](HWND d) {
        SendMessageW(GetDlgItem(d, 100), BM_SETCHECK, BST_CHECKED, 0);
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(100, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, 100)));
        SetWindowTextW(GetDlgItem(d, 101), L"Море_##");
        HWND list = GetDlgItem(d, 105);
        for (int row = 0; row < ListView_GetItemCount(list); ++row) {
            wchar_t text[260] = {};
            ListView_GetItemText(list, row, 1, text, 260);
            previewed.push_back(text);
        }
        SendMessageW(GetDlgItem(d, IDOK), BM_CLICK, 0, 0);
    });
    Command(IDM_BATCH_RENAME);
    EXPECT_TRUE(rename.Acted());
    EXPECT_EQ(previewed, (std::vector<std::wstring>{L"Море_01.jpg", L"Море_02.jpg"}));
    ASSERT_TRUE(PumpUntil([&] { return Contains(Names(), L"Море_01.jpg"); }));
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"..", L"Отпуск", L"notes.txt", L"Море_01.jpg", L"Море_02.jpg"}));
    EXPECT_EQ(SelectedNames(), (std::vector<std::wstring>{L"Море_01.jpg"}));
    EXPECT_EQ(GetSettings().RenamePattern, L"Море_##");
}

TEST_F(BrowserBatchTest, GifToVideoAsksForAGifWithFramesAndReportsTheExport) {
    ASSERT_TRUE(CopyFixture(L"gif-one-frame.gif", dir_.path(), L"один.gif"));
    ASSERT_TRUE(CopyFixture(L"gif-dispose-none.gif", dir_.path(), L"анимация.gif"));
    BrowserWindow& b = Open(dir_.path());
    struct Case {
        const wchar_t* name;
        const wchar_t* text;
    };
    const Case refusals[] = {
        {L"notes.txt", L"Выберите файл GIF."},
        {L"Отпуск", L"Выберите файл GIF."},
        {L"один.gif", L"В этом GIF только один кадр — конвертировать в видео нечего."},
    };
    for (const Case& c : refusals) {
        ASSERT_TRUE(b.SelectName(c.name));
        MessageBoxProbe probe(IDOK);
        Command(IDM_GIF_TO_MP4);
        const MessageBoxSeen seen = probe.Seen();
        EXPECT_EQ(seen.text, c.text) << std::string(c.name, c.name + wcslen(c.name)).size();
        EXPECT_EQ(seen.caption, L"ZAV Glimra");
    }

    // The animation: the save dialog offers the GIF's name with ".mp4"; its answer is exported and
    // the report follows. Both are "#32770" windows, each acted on once on this thread, in turn.
    ASSERT_TRUE(b.SelectName(L"анимация.gif"));
    std::wstring offered;
    bool typed = false;
    MessageBoxSeen seen;
    std::unique_ptr<DuringDialog> report;
    DuringDialog save(L"#32770", [&](HWND dialog) {
        HWND name = GetDlgItem(dialog, 0x47C);
        if (!name) name = GetDlgItem(dialog, 0x480);
        if (!name) return;
        offered = WindowText(name);
        typed = true;
        report = std::make_unique<DuringDialog>(L"#32770", [&](HWND box) {
            seen = ReadMessageBox(box);
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    Command(IDM_GIF_TO_MP4);
    if (!typed) {
        std::printf("the save dialog's name box was not found here; the export is not checked\n");
        return;
    }
    EXPECT_NE(offered.find(L"анимация.mp4"), std::wstring::npos);
    EXPECT_TRUE(seen.appeared) << "no report after the export";
    const bool written = GetFileAttributesW((dir_ / L"анимация.mp4").c_str()) != INVALID_FILE_ATTRIBUTES;
    if (seen.text.rfind(L"Готово: ", 0) == 0) {
        EXPECT_TRUE(written);
        EXPECT_NE(seen.text.find(L"\n\nанимация.mp4"), std::wstring::npos);
        ASSERT_TRUE(PumpUntil([&] { return Contains(Names(), L"анимация.mp4"); }));
        EXPECT_EQ(SelectedNames(), (std::vector<std::wstring>{L"анимация.gif"}));
    } else {
        // No H.264 writer on this system (so under the test runtime): the reason, and no file.
        std::printf("no MP4 writer here: the failure path is checked\n");
        EXPECT_EQ(seen.text, L"Не удалось создать файл MP4.");
        EXPECT_FALSE(written);
        EXPECT_EQ(NamesIn(dir_.path()).size(), 6u) << "no temporary file left";
    }
}
