// Opening rows: when the viewer closes on a file, the browser shows that file's folder with the
// file selected; folders open in place.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "common/posted_payload.h"
#include "main-program/app_messages.h"
#include "main-program/browser/browser_window.h"
#include "common/path_text.h"
#include "main-program/special-viewers/comics/comic_cache.h"
#include "main-program/viewer/viewer_window.h"
#include "tests/support/main-program/browser_fixture.h"
#include "tests/support/test_paths.h"
#include "tests/support/window_driver.h"

namespace {

using BrowserOpeningTest = BrowserFixture;

// What a closing viewer posts: the file it showed last (empty: none).
void ViewerClosedOn(HWND browser, const std::wstring& path) {
    PostOwned(browser, WM_VIEWER_CLOSED, std::make_unique<std::wstring>(path));
    PumpFor(100);
}

}  // namespace

TEST_F(BrowserOpeningTest, TheViewerClosingOnAFileElsewhereShowsThatFileInItsFolder) {
    ASSERT_TRUE(CopyFixture(L"viewer\\red.jpg", dir_ / L"Отпуск", L"море.jpg"));
    Open(dir_.path(), dir_ / L"notes.txt");
    struct Case {
        std::wstring closedOn;
        std::wstring address;
        std::wstring focused;
    } cases[] = {
        {dir_ / L"Отпуск\\море.jpg", dir_ / L"Отпуск", L"море.jpg"},
        {dir_ / L"img2.jpg", dir_.path(), L"img2.jpg"},
        {dir_ / L"IMG10.JPG", dir_.path(), L"img10.jpg"},  // the same folder, names without regard to case
        {L"", dir_.path(), L"img10.jpg"},                  // closed on nothing: the browser stays as it is
    };
    for (const Case& c : cases) {
        ViewerClosedOn(browser_->Window(), c.closedOn);
        EXPECT_EQ(Address(), c.address) << c.closedOn;
        EXPECT_EQ(FocusedName(), c.focused) << c.closedOn;
        EXPECT_EQ(GetFocus(), browser_->List()) << c.closedOn;
        EXPECT_EQ(browser_->Viewer(), nullptr);
    }
}

TEST_F(BrowserOpeningTest, AFolderRowOpensInPlaceAndTheParentRowSelectsTheFolderLeft) {
    BrowserWindow& b = Open(dir_.path());
    ASSERT_TRUE(b.SelectName(L"Отпуск"));
    SendMessageW(b.List(), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(Address(), dir_ / L"Отпуск");
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"..", L"День 2"}));
    ASSERT_TRUE(b.SelectName(L".."));
    b.OpenFocused();
    EXPECT_EQ(Address(), dir_.path());
    EXPECT_EQ(FocusedName(), L"Отпуск");
}

TEST_F(BrowserOpeningTest, AComicBookOpensAsABookAndClosingReturnsToTheArchive) {
    ASSERT_TRUE(CopyFixture(L"comics\\basic.cbz", dir_.path(), L"книга.cbz"));
    BrowserWindow& b = Open(dir_.path());
    ASSERT_TRUE(b.SelectName(L"книга.cbz"));
    b.OpenFocused();
    HWND viewerWindow = b.Viewer();
    ASSERT_NE(viewerWindow, nullptr);
    auto* viewer = dynamic_cast<ViewerWindow*>(WindowBase::FromHandle(viewerWindow));
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->ShowsBook());
    // The pages in the natural order of their paths, the one in a sub-folder among them; no
    // __MACOSX, dot-files or texts.
    EXPECT_EQ(viewer->List(), (std::vector<std::wstring>{L"page1.png", L"page2.jpg", L"page10.jpg", L"sub\\page3.jpg"}));
    EXPECT_EQ(FileNameOf(viewer->CurrentPath()), L"page1.png");
    for (int i = 0; i < 3; ++i) {
        SendMessageW(viewerWindow, WM_KEYDOWN, VK_RIGHT, 0);
        PumpFor(50);
    }
    EXPECT_EQ(viewer->CurrentPath().substr(viewer->CurrentPath().size() - 14), L"\\sub\\page3.jpg");
    // Deleting a page from the book leaves it incomplete: its marker goes, so the next opening
    // extracts it again.
    const std::wstring marker = ComicCacheFolder(dir_ / L"книга.cbz") + L"\\" + kComicCompleteMarker;
    EXPECT_NE(GetFileAttributesW(marker.c_str()), INVALID_FILE_ATTRIBUTES);
    SendMessageW(viewer->Canvas(), WM_KEYDOWN, VK_DELETE, 0);
    PumpFor(100);
    EXPECT_EQ(viewer->List().size(), 3u);
    EXPECT_EQ(FileNameOf(viewer->CurrentPath()), L"page10.jpg");
    EXPECT_EQ(GetFileAttributesW(marker.c_str()), INVALID_FILE_ATTRIBUTES);
    // Closing the viewer on a page of the extraction cache shows the archive in its own folder.
    SendMessageW(viewerWindow, WM_CLOSE, 0, 0);
    PumpUntil([&] { return b.Viewer() == nullptr; });
    PumpFor(150);
    EXPECT_EQ(Address(), dir_.path());
    EXPECT_EQ(FocusedName(), L"книга.cbz");
}

TEST_F(BrowserOpeningTest, ABookThatCannotBeReadSaysSo) {
    ASSERT_TRUE(CopyFixture(L"comics\\damaged.cbz", dir_.path()));
    BrowserWindow& b = Open(dir_.path());
    ASSERT_TRUE(b.SelectName(L"damaged.cbz"));
    MessageBoxAnswerer ok(IDOK, 60000);
    b.OpenFocused();
    EXPECT_EQ(ok.Text().rfind(L"Не удалось прочитать книгу.", 0), 0u);
    EXPECT_EQ(b.Viewer(), nullptr);
}

TEST_F(BrowserOpeningTest, EnterOnATorrentOpensItsWindow) {
    ASSERT_TRUE(CopyFixture(L"torrent\\single.torrent", dir_.path()));
    BrowserWindow& b = Open(dir_.path());
    ASSERT_TRUE(b.SelectName(L"single.torrent"));
    std::wstring title;
    {
        DuringDialog dialog(L"ZAVTorrentDialog", [&](HWND hwnd) {
            title = WindowText(hwnd);
            SendMessageW(hwnd, WM_CLOSE, 0, 0);
        });
        SendMessageW(b.List(), WM_KEYDOWN, VK_RETURN, 0);
        EXPECT_TRUE(dialog.Acted());
    }
    EXPECT_EQ(title, L"Содержимое торрента");
    EXPECT_EQ(Address(), dir_.path());
}
