// The torrent dialog as the user meets it: a real dialog over the fixture torrents, driven
// through its controls from inside its own modal loop; texts, places, the list of files, the copy
// button's clipboard text, the keys that close it and the warning for a damaged file.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/clipboard.h"
#include "common/com_init.h"
#include "main-program/special-viewers/torrent/torrent_dialog.h"
#include "main-program/special-viewers/torrent/torrent_info.h"
#include "tests/support/message_box_probe.h"
#include "tests/support/screen_block.h"
#include "tests/support/test_paths.h"
#include "tests/support/window_driver.h"

namespace {

// The window class name that DuringDialog and FindShownWindow are given to find the torrent dialog
// among the shown windows.
constexpr wchar_t kDialogClass[] = L"ZAVTorrentDialog";

// Builds the path of a fixture torrent in the torrent subfolder, so L"multi" becomes
// torrent\multi.torrent under FixturePath.
std::wstring Torrent(const std::wstring& name) { return FixturePath(L"torrent\\" + name + L".torrent"); }

// Gives a control's rectangle in the dialog's client coordinates as "left,top widthxheight". A
// control at client point 18,18 that is 724 by 24 pixels reads "18,18 724x24".
std::string Placement(HWND dialog, int id) {
    RECT rc{};
    GetWindowRect(GetDlgItem(dialog, id), &rc);
    // The RECT is read as two POINTs, the top-left and bottom-right corners, and both are moved
    // from screen coordinates (nullptr) into the dialog's client area.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rc), 2);
    return std::to_string(rc.left) + "," + std::to_string(rc.top) + " " + std::to_string(rc.right - rc.left) + "x" +
           std::to_string(rc.bottom - rc.top);
}

// The client rectangle always starts at 0,0, so its right and bottom edges are the width and
// height, for example "760x560".
std::string ClientSize(HWND hwnd) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    return std::to_string(rc.right) + "x" + std::to_string(rc.bottom);
}

// Reads the weight of the font the control reports through WM_GETFONT. If no font was set, the
// handle is null, GetObjectW fills nothing, and the zeroed LOGFONT gives 0.
LONG FontWeightOf(HWND control) {
    LOGFONTW lf{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof(lf), &lf);
    return lf.lfWeight;
}

// BM_CLICK is sent rather than posted, so the button has handled the click before Click returns.
// Clicking close therefore ends the dialog right away.
void Click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

class TorrentDialogTest : public ::testing::Test {
protected:
    // The dialog is owned by owner_, and destroying an owner also destroys the windows it owns. A
    // case that fails with the dialog still open leaves nothing behind for the next case.
    void TearDown() override {
        if (IsWindow(owner_)) DestroyWindow(owner_);
    }
    // Members are initialised in declaration order, so the thread's COM apartment exists before
    // owner_ is created and before any dialog opens.
    ScopedComInit com_{COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE};
    HWND owner_ = CreateOwnerWindow(60, 40, 900, 700);
};

TEST_F(TorrentDialogTest, ShowsTheTorrentAndCopiesItsMagnetLink) {
    TorrentInfo info;
    ASSERT_TRUE(ReadTorrentFile(Torrent(L"multi"), info));
    // The clipboard is preset to "before" so that the text read later can only have come from the
    // copy button.
    ASSERT_TRUE(SetClipboardText(owner_, L"before"));
    bool seen = false;
    std::wstring copied;
    // The callback runs inside ShowTorrentDialog's modal loop once the dialog is shown. seen and
    // copied carry results out of it to the checks after the call returns.
    DuringDialog during(kDialogClass, [&](HWND d) {
        seen = true;
        EXPECT_EQ(WindowText(d), L"Содержимое торрента");
        EXPECT_EQ(ClientSize(d), "760x560");
        EXPECT_EQ(GetWindow(d, GW_OWNER), owner_);
        EXPECT_FALSE(IsWindowEnabled(owner_)) << "the owner waits while the dialog is open";
        EXPECT_EQ(WindowText(GetDlgItem(d, kTorrentNameId)), L"Сборник");
        EXPECT_EQ(WindowText(GetDlgItem(d, kTorrentSizeId)), L"88.87 КБ, файлов: 13");
        EXPECT_EQ(WindowText(GetDlgItem(d, kTorrentSummaryId)), TorrentSummaryText(info));
        EXPECT_NE(WindowText(GetDlgItem(d, kTorrentSummaryId)).find(L"Раздача: закрытая (private)"),
                  std::wstring::npos);
        EXPECT_EQ(WindowText(GetDlgItem(d, kTorrentCopyMagnetId)), L"Копировать magnet-ссылку");
        EXPECT_EQ(WindowText(GetDlgItem(d, kTorrentCloseId)), L"Закрыть");
        // The dialog is 760 pixels wide with 18-pixel margins, which gives a width of 724 = 760 -
        // 2×18. The close button sits at 632 = 760 - 18 - 110.
        EXPECT_EQ(Placement(d, kTorrentNameId), "18,18 724x24");
        EXPECT_EQ(Placement(d, kTorrentSizeId), "18,48 724x20");
        // The list ends at 252 + 242 = 494, and the buttons start 18 pixels lower, at 512.
        EXPECT_EQ(Placement(d, kTorrentFilesId), "18,252 724x242");
        EXPECT_EQ(Placement(d, kTorrentCopyMagnetId), "18,512 190x30");
        EXPECT_EQ(Placement(d, kTorrentCloseId), "632,512 110x30");
        // The name in the semibold heading font and black; the size line grey.
        EXPECT_EQ(FontWeightOf(GetDlgItem(d, kTorrentNameId)), 600);
        EXPECT_TRUE(ColourNear(DarkestPixelIn(d, kTorrentNameId), GetSysColor(COLOR_WINDOWTEXT), 40));
        EXPECT_TRUE(ColourNear(DarkestPixelIn(d, kTorrentSizeId), GetSysColor(COLOR_GRAYTEXT), 40))
            << std::hex << DarkestPixelIn(d, kTorrentSizeId);

        // Every file is listed, not only the twelve of the preview.
        HWND list = GetDlgItem(d, kTorrentFilesId);
        EXPECT_EQ(GetFocus(), list) << "the focus starts on the file list";
        EXPECT_EQ(ListColumnTitle(list, 0), L"Файл");
        EXPECT_EQ(ListColumnTitle(list, 1), L"Размер");
        // ASSERT rather than EXPECT, because the next lines read item 12 and would fail
        // meaninglessly on a shorter list.
        ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 13);
        EXPECT_EQ(ListItemText(list, 0, 0), L"папка\\sub0\\file00.bin");
        EXPECT_EQ(ListItemText(list, 0, 1), L"1000 Б");
        EXPECT_EQ(ListItemText(list, 12, 0), L"папка\\sub0\\file12.bin");
        // file12.bin holds 13000 bytes: 13000 / 1024 = 12.695, which rounds to 12.70 КБ.
        EXPECT_EQ(ListItemText(list, 12, 1), L"12.70 КБ");

        Click(d, kTorrentCopyMagnetId);
        EXPECT_TRUE(IsWindow(d)) << "copying leaves the dialog open";
        // The clipboard is read while the dialog is still open, before the close click ends the
        // loop.
        GetClipboardText(d, copied);
        Click(d, kTorrentCloseId);
    });
    // ShowTorrentDialog blocks until the close click in the callback and returns true for a dialog
    // that was shown and closed.
    EXPECT_TRUE(ShowTorrentDialog(owner_, Torrent(L"multi")));
    EXPECT_TRUE(seen);
    // The expected link is built from the separately read info's hash; dn is the escaped name and
    // tr the escaped tracker.
    EXPECT_EQ(copied, L"magnet:?xt=urn:btih:" + info.infoHash +
                          L"&dn=%D0%A1%D0%B1%D0%BE%D1%80%D0%BD%D0%B8%D0%BA&tr=udp%3A%2F%2Ftracker.example%3A80");
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_EQ(FindShownWindow(kDialogClass), nullptr);
}

TEST_F(TorrentDialogTest, EscapeEnterAndTheCloseBoxEndIt) {
    struct Case {
        const char* name;
        std::function<void(HWND)> close;
    };
    // Escape and Enter go to the focused control (the file list) or else to the dialog. The close
    // box arrives as the SC_CLOSE system command.
    const Case cases[] = {
        {"Escape", [](HWND d) { PostMessageW(GetFocus() ? GetFocus() : d, WM_KEYDOWN, VK_ESCAPE, 0); }},
        {"Enter", [](HWND d) { PostMessageW(GetFocus() ? GetFocus() : d, WM_KEYDOWN, VK_RETURN, 0); }},
        {"close box", [](HWND d) { PostMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const Case& c : cases) {
        bool closed = false;
        DuringDialog during(kDialogClass, [&](HWND d) {
            // The posted message only waits in the queue; the pump below has to deliver it.
            c.close(d);
            // The messages go through the dialog-message filter, as in the dialog's own loop.
            const DWORD start = GetTickCount();
            // Pumps for at most 3000 ms, stopping as soon as the dialog is destroyed. Sleep(5)
            // keeps an empty queue from spinning the processor.
            while (IsWindow(d) && GetTickCount() - start < 3000) {
                MSG msg;
                if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                    Sleep(5);
                    continue;
                }
                // IsDialogMessageW turns Escape into IDCANCEL and Enter into the default button's
                // command, just as a dialog loop does. Messages it does not take are dispatched
                // normally.
                if (!IsDialogMessageW(d, &msg)) {
                    TranslateMessage(&msg);
                    DispatchMessageW(&msg);
                }
            }
            // Recorded inside the callback, because after ShowTorrentDialog returns the handle
            // would be gone in every case.
            closed = !IsWindow(d);
        });
        // Each case opens a fresh dialog on the single-file fixture.
        EXPECT_TRUE(ShowTorrentDialog(owner_, Torrent(L"single")));
        EXPECT_TRUE(closed) << c.name;
        EXPECT_TRUE(IsWindowEnabled(owner_)) << c.name;
    }
}

TEST_F(TorrentDialogTest, ANamelessTorrentShowsTheFileName) {
    TempFolder folder;
    // A root dictionary whose info has length 5 and an empty name, "0:", so the heading has to
    // fall back to the file name.
    const std::string bytes = "d4:infod6:lengthi5e4:name0:ee";
    const std::wstring path = folder / L"Без имени.torrent";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    std::wstring name;
    std::wstring sizeLine;
    DuringDialog during(kDialogClass, [&](HWND d) {
        name = WindowText(GetDlgItem(d, kTorrentNameId));
        sizeLine = WindowText(GetDlgItem(d, kTorrentSizeId));
        Click(d, kTorrentCloseId);
    });
    EXPECT_TRUE(ShowTorrentDialog(owner_, path));
    // The heading is the whole file name, extension included.
    EXPECT_EQ(name, L"Без имени.torrent");
    EXPECT_EQ(sizeLine, L"5 Б, один файл");
}

TEST_F(TorrentDialogTest, ADamagedFileGivesTheWarningAndNoDialog) {
    TempFolder folder;
    const std::wstring path = folder / L"damaged.torrent";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    // The root dictionary breaks off right after the "info" key, so the file cannot be parsed.
    WriteFile(file, "d4:info", 7, &written, nullptr);
    CloseHandle(file);
    // Set up before the call so that the warning box is caught and answered with IDOK instead of
    // blocking the test.
    MessageBoxProbe probe(IDOK);
    // The warning alone is shown: the call returns false and no dialog window appears.
    EXPECT_FALSE(ShowTorrentDialog(owner_, path));
    MessageBoxSeen seen = probe.Seen();
    ASSERT_TRUE(seen.appeared);
    EXPECT_EQ(seen.caption, L"ZAV Glimra");
    EXPECT_EQ(seen.text, L"Не удалось прочитать торрент-файл: он повреждён или это не торрент.");
    EXPECT_TRUE(seen.hasIcon);
    EXPECT_EQ(FindShownWindow(kDialogClass), nullptr);
    EXPECT_TRUE(IsWindowEnabled(owner_));
}

}  // namespace
