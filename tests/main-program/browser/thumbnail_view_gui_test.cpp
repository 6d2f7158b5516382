// The browser's thumbnail view in this process with its real worker pool and the user's own cache
// folder: which tile each row shows is read back from the list (its image index) and from the
// image list's cells (their pixels), as the list draws them.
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
#include "main-program/browser/browser_window_testing.h"
#include "main-program/browser/thumb_cache.h"
#include "main-program/browser/thumb_tile.h"
#include "tests/support/main-program/browser_fixture.h"
#include "tests/support/test_paths.h"
#include "tests/support/window_driver.h"

namespace {

// An 8 x 8 picture of one colour as a 24-bit BMP.
void WriteBmp(const std::wstring& path, COLORREF colour) {
    const int side = 8, stride = side * 3;
    std::vector<uint8_t> bytes(54 + stride * side);
    auto put = [&](size_t at, uint32_t value, int n) {
        for (int i = 0; i < n; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, static_cast<uint32_t>(bytes.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, side, 4);
    put(22, side, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, stride * side, 4);
    for (size_t p = 54; p + 2 < bytes.size(); p += 3) {
        bytes[p] = GetBValue(colour);
        bytes[p + 1] = GetGValue(colour);
        bytes[p + 2] = GetRValue(colour);
    }
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD put_ = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put_, nullptr);
    CloseHandle(h);
}

// The colour of picture i: channels 16 apart, distinct for i below 1024.
COLORREF ColourOf(int i) { return RGB((i % 16) * 16, ((i / 16) % 16) * 16, 32 + ((i / 256) % 4) * 64); }

void MakeFile(const std::wstring& path, size_t bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::string data(bytes, 'x');
    DWORD written = 0;
    if (bytes) WriteFile(h, data.data(), static_cast<DWORD>(bytes), &written, nullptr);
    CloseHandle(h);
}

// A cell of the image list as the list draws it, onto black: 0x00BBGGRR.
COLORREF CellPixel(HIMAGELIST images, int cell, int x, int y) {
    int cx = 0, cy = 0;
    if (!images || !ImageList_GetIconSize(images, &cx, &cy) || x >= cx || y >= cy) return CLR_INVALID;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = cx;
    info.bmiHeader.biHeight = -cy;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP canvas = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, canvas);
    ImageList_Draw(images, cell, dc, 0, 0, ILD_NORMAL);
    GdiFlush();
    const uint32_t p = static_cast<uint32_t*>(bits)[y * cx + x];
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

class ThumbnailViewTest : public BrowserFixture {
protected:
    void SetUp() override {
        BrowserFixture::SetUp();
        Settings& s = GetSettings();
        s.ViewerWindowed = false;  // the settings of a first start, apart from the view
        s.ViewMax = true;
        s.ViewMode = 2;
        s.ThumbSize = 64;
        s.TreeWidth = 100;
        s.PreviewWidth = 120;
        s.VideoThumbnails = true;
    }
    void FillFolder() override {}  // each test makes its own files


    void ClearCache() {
        MessageBoxAnswerer answer(IDOK);
        Command(IDM_CLEAR_THUMB_CACHE);
        EXPECT_EQ(answer.Text(), L"Кэш миниатюр очищен.");
    }

    int RowOf(const std::wstring& name) const {
        for (size_t i = 0; i < BrowserWindowTesting(*browser_).Rows().size(); ++i) {
            if (BrowserWindowTesting(*browser_).Rows()[i].name == name) return static_cast<int>(i);
        }
        return -1;
    }

    // The image the list shows for the row (it asks the browser as it does when painting).
    int ShownImage(int row) const {
        LVITEMW item{};
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        if (!SendMessageW(browser_->List(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return -2;
        return item.iImage;
    }

    HIMAGELIST Tiles() const { return ListView_GetImageList(browser_->List(), LVSIL_NORMAL); }

    // The tile's centre for a row that shows its own picture, else CLR_INVALID.
    COLORREF TileCentre(int row) const {
        const int cell = ShownImage(row);
        if (cell < 0) return CLR_INVALID;
        const int size = GetSettings().ThumbSize;
        return CellPixel(Tiles(), cell, size / 2, size / 2);
    }

    // Rows whose rectangle meets the list's client area.
    std::vector<int> RowsOnScreen() const {
        std::vector<int> rows;
        RECT client{};
        GetClientRect(browser_->List(), &client);
        for (int i = 0; i < static_cast<int>(BrowserWindowTesting(*browser_).Rows().size()); ++i) {
            RECT r{};
            r.left = LVIR_BOUNDS;
            if (SendMessageW(browser_->List(), LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r)) &&
                r.bottom > client.top && r.top < client.bottom) {
                rows.push_back(i);
            }
        }
        return rows;
    }

    void Repaint() {
        InvalidateRect(browser_->List(), nullptr, TRUE);
        UpdateWindow(browser_->List());
    }
};

}  // namespace

TEST_F(ThumbnailViewTest, TilesComeFromTheCacheOnTheNextVisitAndClearingMakesThemAgain) {
    ASSERT_TRUE(CopyFixture(L"viewer\\red.jpg", dir_.path(), L"img10.jpg"));
    ASSERT_TRUE(CopyFixture(L"viewer\\green.jpg", dir_.path(), L"img2.jpg"));
    CreateDirectoryW((dir_ / L"Отпуск").c_str(), nullptr);
    MakeFile(dir_ / L"notes.txt", 3000);
    BrowserWindow& b = Open(dir_.path());
    ClearCache();  // the cache folder is the test user's own and may hold tiles of earlier runs
    const int red = RowOf(L"img10.jpg"), green = RowOf(L"img2.jpg");
    auto tiled = [&] { return TileCentre(red) != CLR_INVALID && TileCentre(green) != CLR_INVALID; };
    Repaint();
    ASSERT_TRUE(PumpUntil(tiled));
    EXPECT_TRUE(ColourNear(TileCentre(red), RGB(255, 0, 0), 40));
    EXPECT_TRUE(ColourNear(TileCentre(green), RGB(0, 255, 0), 40));
    // Two picture tiles, the folder tile and the card of ".txt" share the image list.
    ASSERT_TRUE(PumpUntil([&] { return ImageList_GetImageCount(Tiles()) == 4; }));
    EXPECT_EQ(BrowserWindowTesting(b).Slots().Size(), 4u);
    EXPECT_GE(BrowserWindowTesting(b).Slots().FolderCell(), 0);
    ASSERT_NE(GetFileAttributesW(BrowserWindowTesting(b).Cache().IndexPath().c_str()), INVALID_FILE_ATTRIBUTES);
    const uint64_t stored = BrowserWindowTesting(b).Cache().DataSize();
    EXPECT_GT(stored, 0u);

    // Another view and back: the tiles are made again, from the cache (nothing new is stored).
    Command(IDM_VIEW_TABLE);
    EXPECT_EQ(Tiles(), nullptr);  // the table holds no tiles
    Command(IDM_VIEW_THUMBNAILS);
    Repaint();
    ASSERT_TRUE(PumpUntil(tiled));
    EXPECT_TRUE(ColourNear(TileCentre(red), RGB(255, 0, 0), 40));
    EXPECT_EQ(BrowserWindowTesting(b).Cache().DataSize(), stored);
    EXPECT_EQ(BrowserWindowTesting(b).Cache().RecordCount(), 2u);

    // The file now holds the green picture under the same size and time, so that its record
    // still matches: only a cleared cache shows what the file holds.
    const std::wstring path = dir_ / L"img10.jpg";
    WIN32_FILE_ATTRIBUTE_DATA before{};
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &before));
    ASSERT_TRUE(CopyFileW(FixturePath(L"viewer\\green.jpg").c_str(), path.c_str(), FALSE));
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end{};
    end.QuadPart = (static_cast<LONGLONG>(before.nFileSizeHigh) << 32) | before.nFileSizeLow;
    ASSERT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file));  // padded behind the JPEG's end: decoders ignore it
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &before.ftLastWriteTime));
    CloseHandle(file);

    ClearCache();
    Repaint();
    ASSERT_TRUE(PumpUntil(tiled));
    EXPECT_TRUE(ColourNear(TileCentre(red), RGB(0, 255, 0), 40)) << std::hex << TileCentre(red);
    // Both stored once again, into new files.
    ASSERT_TRUE(PumpUntil([&] { return BrowserWindowTesting(b).Cache().RecordCount() == 2u; }));
    WIN32_FILE_ATTRIBUTE_DATA index{};
    ASSERT_TRUE(GetFileAttributesExW(BrowserWindowTesting(b).Cache().IndexPath().c_str(), GetFileExInfoStandard, &index));
    EXPECT_EQ(index.nFileSizeLow, 80u);
}

TEST_F(ThumbnailViewTest, AVideoGetsTheShellsThumbnailOrItsCard) {
    // A real one-second video, made by the ffmpeg that the test world provides.
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring ffmpeg = std::wstring(system) + L"\\ffmpeg.exe";
    if (GetFileAttributesW(ffmpeg.c_str()) == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "no ffmpeg.exe in the system folder to make a video with";
    }
    const std::wstring clip = dir_ / L"clip.mp4";
    ChildProgram maker(ffmpeg, L"-v error -y -f lavfi -i color=c=blue:s=96x64:d=1:r=10 -c:v mpeg4 -pix_fmt yuv420p \"" +
                                   clip + L"\"");
    ASSERT_TRUE(maker.Started());
    ASSERT_EQ(maker.Wait(60000), 0);
    ASSERT_NE(GetFileAttributesW(clip.c_str()), INVALID_FILE_ATTRIBUTES);
    MakeFile(dir_ / L"notes.txt", 10);

    BrowserWindow& b = Open(dir_.path(), clip);
    ClearCache();
    const int row = RowOf(L"clip.mp4");
    ASSERT_GE(row, 0);
    ASSERT_TRUE(BrowserWindowTesting(b).Rows()[row].isVideo);
    Repaint();
    ASSERT_TRUE(PumpUntil([&] { return ShownImage(row) >= 0; }));
    const int cell = ShownImage(row);
    const int size = GetSettings().ThumbSize;
    if (BrowserWindowTesting(b).Slots().Entry(static_cast<size_t>(cell)) == ThumbSlots::kReserved) {
        // The shell gave no thumbnail: the row shows the card of its type, as the card is drawn.
        std::printf("note: the shell gave no thumbnail for the video; it shows its card\n");
        const TilePixels card = MakeDocumentCard(size, L".mp4");
        ASSERT_FALSE(card.empty());
        int differing = 0;
        for (int y = 0; y < size; y += 3) {
            for (int x = 0; x < size; x += 3) {
                const uint32_t p = card.At(x, y);
                if (PixelA(p) != 0 && PixelA(p) != 255) continue;  // edges: the list blends them its own way
                const COLORREF want = RGB(PixelR(p), PixelG(p), PixelB(p));  // premultiplied onto black
                if (!ColourNear(CellPixel(Tiles(), cell, x, y), want, 8)) ++differing;
            }
        }
        EXPECT_EQ(differing, 0);
        EXPECT_NE(cell, ShownImage(RowOf(L"notes.txt")));  // its own type's card, not the text's
    } else {
        // A tile of its own, blue in the middle, and stored with both stamp tags.
        EXPECT_EQ(BrowserWindowTesting(b).Slots().Entry(static_cast<size_t>(cell)), row);
        const int size2 = size / 2;
        std::printf("video tile: centre %06lx, corner %06lx, (size/4) %06lx\n", TileCentre(row),
                    CellPixel(Tiles(), cell, 1, 1), CellPixel(Tiles(), cell, size2 / 2, size2 / 2));
        EXPECT_TRUE(ColourNear(TileCentre(row), RGB(0, 0, 255), 60)) << std::hex << TileCentre(row);
        ASSERT_TRUE(PumpUntil([&] { return BrowserWindowTesting(b).Cache().RecordCount() == 1u; }));
        ThumbCache reader;
        ASSERT_TRUE(reader.Open(size));
        LoadedImage found;
        const ListItem& item = BrowserWindowTesting(b).Rows()[row];
        EXPECT_TRUE(reader.Lookup(clip, ThumbStamp(item.modified, true), item.size, found));
        EXPECT_FALSE(reader.Lookup(clip, ThumbStamp(item.modified, false), item.size, found));
    }
}

TEST_F(ThumbnailViewTest, SevenHundredPicturesScrolledShowTheirOwnTilesAndAskOnce) {
    const int kCount = 700;
    for (int i = 0; i < kCount; ++i) {
        wchar_t name[32];
        swprintf(name, 32, L"p%03d.bmp", i);
        WriteBmp(dir_ / name, ColourOf(i));
    }
    BrowserWindow& b = Open(dir_.path());
    ClearCache();
    ASSERT_EQ(static_cast<int>(BrowserWindowTesting(b).Rows().size()), kCount + 1);  // and ".."
    auto indexOf = [&](int row) { return std::stoi(BrowserWindowTesting(b).Rows()[row].name.substr(1, 3)); };

    auto checkScreen = [&](const char* where) {
        SCOPED_TRACE(where);
        const std::vector<int> shown = RowsOnScreen();
        ASSERT_FALSE(shown.empty());
        ASSERT_TRUE(PumpUntil([&] {
            for (int row : shown)
                if (row > 0 && ShownImage(row) < 0) return false;
            return true;
        }, 30000));
        for (int row : shown) {
            if (row == 0) continue;  // ".."
            EXPECT_TRUE(ColourNear(TileCentre(row), ColourOf(indexOf(row)), 7))
                << BrowserWindowTesting(b).Rows()[row].name << " shows " << std::hex << TileCentre(row);
        }
        EXPECT_EQ(static_cast<size_t>(ImageList_GetImageCount(Tiles())), BrowserWindowTesting(b).Slots().Size());
    };

    // Repaints while the tiles are on their way queue no more jobs than there are rows asking.
    const size_t before = BrowserWindowTesting(b).ThumbJobsQueued();
    ListView_EnsureVisible(b.List(), 400, FALSE);  // rows nobody asked for yet
    for (int i = 0; i < 10; ++i) Repaint();  // no messages are taken in between: no tile arrives
    const size_t asked = BrowserWindowTesting(b).ThumbJobsQueued() - before;
    EXPECT_GT(asked, 0u);
    EXPECT_LE(asked, RowsOnScreen().size());
    checkScreen("middle");

    ListView_EnsureVisible(b.List(), 0, FALSE);
    Repaint();
    checkScreen("top");
    for (int row = 60; row <= kCount; row += 60) {
        ListView_EnsureVisible(b.List(), row, FALSE);
        Repaint();
        checkScreen(("scrolled to " + std::to_string(row)).c_str());
    }
    ListView_EnsureVisible(b.List(), kCount, FALSE);
    checkScreen("bottom");
    EXPECT_LE(BrowserWindowTesting(b).Slots().Size(), ThumbSlots::kRecycleLimit);

    // Settled: repainting asks for nothing and moves no tile.
    PumpFor(300);
    const size_t settled = BrowserWindowTesting(b).ThumbJobsQueued();
    const size_t turn = BrowserWindowTesting(b).Slots().RoundRobin();
    for (int i = 0; i < 5; ++i) {
        Repaint();
        PumpFor(100);
    }
    EXPECT_EQ(BrowserWindowTesting(b).ThumbJobsQueued(), settled);
    EXPECT_EQ(BrowserWindowTesting(b).Slots().RoundRobin(), turn);

    // Back to the rows that asked first: their cells went to later rows, so they ask again and
    // get their own tiles.
    ListView_EnsureVisible(b.List(), 400, FALSE);
    Repaint();
    checkScreen("back in the middle");
    EXPECT_GT(BrowserWindowTesting(b).ThumbJobsQueued(), settled);
}

TEST_F(ThumbnailViewTest, ATileSizeChangeWhileTilesAreOnTheirWayKeepsEveryTileOnItsRow) {
    const int kCount = 120;
    for (int i = 0; i < kCount; ++i) {
        wchar_t name[32];
        swprintf(name, 32, L"p%03d.bmp", i);
        WriteBmp(dir_ / name, ColourOf(i));
    }
    BrowserWindow& b = Open(dir_.path());
    ClearCache();
    PumpFor(300);
    ListView_EnsureVisible(b.List(), kCount, FALSE);  // rows that have not asked yet
    Repaint();  // the visible rows ask for 64-pixel tiles ...
    // ... and their results wait in the queue, not taken yet.
    MSG waiting;
    for (int i = 0; i < 200 && !PeekMessageW(&waiting, b.Window(), WM_BROWSER_THUMB_READY, WM_BROWSER_THUMB_READY,
                                             PM_NOREMOVE); ++i) {
        Sleep(50);
    }
    Sleep(500);
    const bool resultsWaiting =
        PeekMessageW(&waiting, b.Window(), WM_BROWSER_THUMB_READY, WM_BROWSER_THUMB_READY, PM_NOREMOVE) != FALSE;
    std::printf("tiles of the old size waiting: %s\n", resultsWaiting ? "yes" : "no");
    GetSettings().ThumbSize = 96;
    Command(IDM_VIEW_THUMBNAILS);  // ... and the view is rebuilt for 96 before any arrives
    Repaint();
    const std::vector<int> shown = RowsOnScreen();
    ASSERT_TRUE(PumpUntil([&] {
        for (int row : shown)
            if (row > 0 && ShownImage(row) < 0) return false;
        return true;
    }, 30000));
    PumpFor(300);  // late results of the old size have arrived by now
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(Tiles(), &cx, &cy));
    EXPECT_EQ(cx, 96);
    EXPECT_EQ(static_cast<size_t>(ImageList_GetImageCount(Tiles())), BrowserWindowTesting(b).Slots().Size());
    // Every row that shows an image, wherever it is, shows its own picture at the new size.
    int checked = 0;
    for (int row = 1; row <= kCount; ++row) {
        if (ShownImage(row) < 0) continue;
        ++checked;
        const int i = std::stoi(BrowserWindowTesting(b).Rows()[row].name.substr(1, 3));
        EXPECT_TRUE(ColourNear(TileCentre(row), ColourOf(i), 7)) << BrowserWindowTesting(b).Rows()[row].name;
    }
    EXPECT_GE(checked, static_cast<int>(shown.size()) - 1);
}

TEST_F(ThumbnailViewTest, LeavingTheThumbnailViewFreesTheTiles) {
    ASSERT_TRUE(CopyFixture(L"viewer\\red.jpg", dir_.path(), L"a.jpg"));
    BrowserWindow& b = Open(dir_.path());
    Repaint();
    ASSERT_TRUE(PumpUntil([&] { return TileCentre(RowOf(L"a.jpg")) != CLR_INVALID; }));
    ASSERT_NE(Tiles(), nullptr);
    Command(IDM_VIEW_TABLE);
    EXPECT_EQ(Tiles(), nullptr);
    EXPECT_EQ(BrowserWindowTesting(b).Slots().Size(), 0u);
    Command(IDM_VIEW_THUMBNAILS);
    Repaint();
    ASSERT_TRUE(PumpUntil([&] { return TileCentre(RowOf(L"a.jpg")) != CLR_INVALID; }));
    EXPECT_TRUE(ColourNear(TileCentre(RowOf(L"a.jpg")), RGB(255, 0, 0), 40));
}

// A small tile on a large monitor: more rows on screen than the recycling limit. Every row keeps
// its tile; none is recycled while it is shown (it would ask again at once, for ever).
TEST_F(ThumbnailViewTest, MoreTilesOnScreenThanTheRecyclingLimitStayPut) {
    GetSettings().WinX = 0;
    GetSettings().WinY = 0;
    GetSettings().WinW = 3400;
    GetSettings().WinH = 2800;
    const int kCount = 700;
    for (int i = 0; i < kCount; ++i) {
        wchar_t name[32];
        swprintf(name, 32, L"p%03d.bmp", i);
        WriteBmp(dir_ / name, ColourOf(i));
    }
    BrowserWindow& b = Open(dir_.path());
    const std::vector<int> shown = RowsOnScreen();
    if (shown.size() <= ThumbSlots::kRecycleLimit) {
        GTEST_SKIP() << "the window here shows only " << shown.size() << " rows at once (the desktop limits its size)";
    }
    ClearCache();
    Repaint();
    ASSERT_TRUE(PumpUntil([&] {
        for (int row : shown)
            if (row > 0 && ShownImage(row) < 0) return false;
        return true;
    }, 60000));
    PumpFor(300);
    const size_t settled = BrowserWindowTesting(b).ThumbJobsQueued();
    for (int i = 0; i < 5; ++i) {
        Repaint();
        PumpFor(100);
    }
    EXPECT_EQ(BrowserWindowTesting(b).ThumbJobsQueued(), settled);
    EXPECT_GT(BrowserWindowTesting(b).Slots().Size(), ThumbSlots::kRecycleLimit);
    for (int row : shown) {
        if (row == 0) continue;
        const int i = std::stoi(BrowserWindowTesting(b).Rows()[row].name.substr(1, 3));
        EXPECT_TRUE(ColourNear(TileCentre(row), ColourOf(i), 7)) << BrowserWindowTesting(b).Rows()[row].name;
    }
}
