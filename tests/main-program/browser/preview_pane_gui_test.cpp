// The preview pane with a real preview pool, a real window on the test desktop and real fixture
// files: what it shows for each kind of row, which results it drops, and a burst of requests as
// when the user holds the down arrow (run in a child process with the log switched on).
#include "main-program/browser/preview_pane.h"
#include "common/settings.h"
#include "main-program/special-viewers/torrent/torrent_info.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/com_init.h"
#include "common/log.h"
#include "common/posted_payload.h"
#include "common/task_pool.h"
#include "tests/support/child_run.h"
#include "tests/support/test_paths.h"

namespace {

constexpr int kClientW = 300;
constexpr int kClientH = 200;
// A guard against a hang, not a measurement: results normally arrive within a fraction of this.
constexpr ULONGLONG kGiveUpMs = 30000;

// What the host window's procedure needs: the pane and a record of the verdicts it reached.
struct Host {
    PreviewPane* pane = nullptr;
    std::vector<PreviewVerdict> verdicts;
    std::vector<std::wstring> shownPaths;
    size_t jsonResults = 0;  // JSON results handled
};

LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* host = reinterpret_cast<Host*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (msg) {
    case WM_PAINT:
        if (host && host->pane) {
            host->pane->Paint();
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE:
        if (host && host->pane) host->pane->Resize();
        return 0;
    case WM_BROWSER_JSON_READY:
        if (host && host->pane) {
            host->pane->OnJsonReady(lp);
            ++host->jsonResults;
        } else {
            std::unique_ptr<JsonResult> orphan(reinterpret_cast<JsonResult*>(lp));
        }
        return 0;
    case WM_BROWSER_PREVIEW_READY:
        if (host && host->pane) {
            const std::wstring path = reinterpret_cast<PreviewResult*>(lp)->path;
            const PreviewVerdict verdict = host->pane->OnPreviewReady(lp);
            host->verdicts.push_back(verdict);
            if (verdict == PreviewVerdict::Show) host->shownPaths.push_back(path);
        } else {
            std::unique_ptr<PreviewResult> orphan(reinterpret_cast<PreviewResult*>(lp));
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void RegisterHostClass() {
    WNDCLASSEXW wc = {sizeof wc};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"ZAVPreviewPaneTest";
    RegisterClassExW(&wc);
}

bool Near(COLORREF a, COLORREF b) {
    const int tolerance = 8;
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The window, pool and pane of one test, torn down in the browser's order: pool stopped, queued
// results freed, window destroyed.
class PaneWorld {
public:
    PaneWorld() {
        RegisterHostClass();
        hwnd_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"ZAVPreviewPaneTest", L"Preview test", WS_POPUP, 140,
                                110, kClientW, kClientH, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!hwnd_) return;
        pool_ = std::make_unique<TaskPool>(kPreviewWorkerCount);
        pane_ = std::make_unique<PreviewPane>(*pool_, hwnd_);
        pane_->Attach(hwnd_);
        pane_->SetOptions(false, true, true);
        host_.pane = pane_.get();
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&host_));
        ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
        Pump();
    }
    ~PaneWorld() {
        if (pool_) pool_->Stop();
        if (hwnd_) {
            DrainOwned<PreviewResult>(hwnd_, WM_BROWSER_PREVIEW_READY);
            DrainOwned<JsonResult>(hwnd_, WM_BROWSER_JSON_READY);
            SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
            if (pane_) pane_->View().ReleaseDevice();
            DestroyWindow(hwnd_);
        }
        Pump();
    }
    PaneWorld(const PaneWorld&) = delete;
    PaneWorld& operator=(const PaneWorld&) = delete;

    bool ok() const { return hwnd_ && pane_; }
    HWND hwnd() const { return hwnd_; }
    TaskPool& pool() { return *pool_; }
    PreviewPane& pane() { return *pane_; }
    Host& host() { return host_; }

    // Handles messages until `count` more results have been judged; false if they never come.
    bool WaitForVerdicts(size_t count = 1) {
        const size_t want = host_.verdicts.size() + count;
        const ULONGLONG start = GetTickCount64();
        while (host_.verdicts.size() < want) {
            if (GetTickCount64() - start > kGiveUpMs) return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            Pump();
        }
        return true;
    }

    // Waits until a result is queued for the window without handling it, so that the test can
    // change the pane's state between the job's end and the result's arrival.
    bool WaitForQueuedResult() {
        const ULONGLONG start = GetTickCount64();
        MSG msg;
        while (!PeekMessageW(&msg, hwnd_, WM_BROWSER_PREVIEW_READY, WM_BROWSER_PREVIEW_READY, PM_NOREMOVE)) {
            if (GetTickCount64() - start > kGiveUpMs) return false;
            Sleep(5);
        }
        return true;
    }

    PreviewVerdict LastVerdict() const { return host_.verdicts.back(); }

    // The colour on screen at a client point after a fresh paint (a new render target may show
    // only from its second frame).
    COLORREF ScreenColourAt(int x, int y) {
        for (int i = 0; i < 2; ++i) {
            InvalidateRect(hwnd_, nullptr, FALSE);
            UpdateWindow(hwnd_);
            Pump();
        }
        POINT p{x, y};
        ClientToScreen(hwnd_, &p);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = 1;
        info.bmiHeader.biHeight = 1;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        COLORREF colour = CLR_INVALID;
        if (memory && dib && bits) {
            HGDIOBJ old = SelectObject(memory, dib);
            BitBlt(memory, 0, 0, 1, 1, screen, p.x, p.y, SRCCOPY);
            SelectObject(memory, old);
            const uint32_t pixel = *static_cast<const uint32_t*>(bits);
            colour = RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
        }
        if (dib) DeleteObject(dib);
        if (memory) DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        return colour;
    }

private:
    HWND hwnd_ = nullptr;
    Host host_;
    std::unique_ptr<TaskPool> pool_;
    std::unique_ptr<PreviewPane> pane_;
};

class PreviewPaneTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(world_.ok()); }
    ScopedComInit com_{COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE};
    PaneWorld world_;
};

TEST_F(PreviewPaneTest, APictureRowShowsThePicture) {
    const std::wstring path = FixturePath(L"viewer\\yellow-200x100.png");
    world_.pane().ShowForRow(PreviewKind::Picture, path);
    EXPECT_EQ(world_.pane().PreviewPath(), path);
    ASSERT_TRUE(world_.WaitForVerdicts());
    EXPECT_EQ(world_.LastVerdict(), PreviewVerdict::Show);
    const ImageView& view = world_.pane().View();
    EXPECT_TRUE(view.HasPicture());
    EXPECT_EQ(view.PictureWidth(), 200u);
    EXPECT_EQ(view.PictureHeight(), 100u);
    EXPECT_TRUE(view.Message().empty());
    // Drawn through the pane's paint hook: the picture in the middle on the button-face colour.
    EXPECT_TRUE(Near(world_.ScreenColourAt(kClientW / 2, kClientH / 2), RGB(255, 255, 0)));
    EXPECT_TRUE(Near(world_.ScreenColourAt(5, 5), GetSysColor(COLOR_BTNFACE)));

    // The next picture replaces it.
    world_.pane().RequestPreview(FixturePath(L"viewer\\red.jpg"));
    ASSERT_TRUE(world_.WaitForVerdicts());
    EXPECT_EQ(world_.LastVerdict(), PreviewVerdict::Show);
    EXPECT_EQ(view.PictureWidth(), 64u);
    EXPECT_EQ(view.PictureHeight(), 48u);
}

// Ticks come with every repaint of the list: the focused picture is decoded once, and again only
// when the file changed, another row was shown in between, or the pane needs a larger picture.
TEST_F(PreviewPaneTest, TheFocusedPictureIsNotDecodedAgainAtEveryTick) {
    TempFolder temp;
    const std::wstring path = temp / L"Focused.png";
    ASSERT_TRUE(CopyFileW(FixturePath(L"viewer\\yellow-200x100.png").c_str(), path.c_str(), FALSE));
    PreviewPane& pane = world_.pane();
    pane.ShowForRow(PreviewKind::Picture, path);
    ASSERT_TRUE(world_.WaitForVerdicts());
    ASSERT_EQ(world_.LastVerdict(), PreviewVerdict::Show);
    const uint64_t once = pane.Sequence()->load();
    for (int tick = 0; tick < 5; ++tick) pane.ShowForRow(PreviewKind::Picture, tick % 2 ? path : temp / L"FOCUSED.PNG");
    EXPECT_EQ(pane.Sequence()->load(), once);
    EXPECT_EQ(world_.pool().QueuedCount(), 0u);
    EXPECT_TRUE(pane.View().HasPicture());
    EXPECT_EQ(pane.View().PictureWidth(), 200u);

    // The file was replaced by another picture: decoded again.
    ASSERT_TRUE(CopyFileW(FixturePath(L"viewer\\red.jpg").c_str(), path.c_str(), FALSE));
    pane.ShowForRow(PreviewKind::Picture, path);
    EXPECT_EQ(pane.Sequence()->load(), once + 1);
    ASSERT_TRUE(world_.WaitForVerdicts());
    ASSERT_EQ(world_.LastVerdict(), PreviewVerdict::Show);
    EXPECT_EQ(pane.View().PictureWidth(), 64u);

    // A text row in between, then the same picture: asked again (the text replaced it).
    pane.ShowForRow(PreviewKind::Other, FixturePath(L"text.txt"));
    pane.ShowForRow(PreviewKind::Picture, path);
    EXPECT_EQ(pane.Sequence()->load(), once + 2);
    ASSERT_TRUE(world_.WaitForVerdicts());
    EXPECT_EQ(world_.LastVerdict(), PreviewVerdict::Show);

    // A larger pane wants a larger decoding box.
    SetWindowPos(world_.hwnd(), nullptr, 0, 0, kClientW * 2, kClientH * 2, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    pane.ShowForRow(PreviewKind::Picture, path);
    EXPECT_EQ(pane.Sequence()->load(), once + 3);
    ASSERT_TRUE(world_.WaitForVerdicts());
    SetWindowPos(world_.hwnd(), nullptr, 0, 0, kClientW, kClientH, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

TEST_F(PreviewPaneTest, RowsWithoutAPictureShowTextsAtOnce) {
    struct Case {
        PreviewKind kind;
        const wchar_t* fixture;
        const wchar_t* text;
    };
    const Case cases[] = {
        {PreviewKind::Other, L"text.txt", L"Не изображение"},
        {PreviewKind::Model, L"text.txt", L"Не изображение"},
        {PreviewKind::Folder, L"viewer", L""},
    };
    const uint64_t before = world_.pane().Sequence()->load();
    for (const Case& c : cases) {
        // Start from a shown picture so that the text visibly replaces it.
        world_.pane().RequestPreview(FixturePath(L"viewer\\green.jpg"));
        ASSERT_TRUE(world_.WaitForVerdicts());
        ASSERT_TRUE(world_.pane().View().HasPicture());
        const uint64_t requested = world_.pane().Sequence()->load();

        world_.pane().ShowForRow(c.kind, FixturePath(c.fixture));
        const ImageView& view = world_.pane().View();
        EXPECT_FALSE(view.HasPicture()) << static_cast<int>(c.kind);
        EXPECT_EQ(view.Message(), c.text) << static_cast<int>(c.kind);
        EXPECT_EQ(world_.pane().TextColour(), RGB(120, 120, 120));
        EXPECT_FALSE(world_.pane().TextPadded());
        EXPECT_TRUE(world_.pane().PreviewPath().empty());
        EXPECT_EQ(world_.pane().Sequence()->load(), requested) << "no job for a row without a picture";
    }
    EXPECT_EQ(world_.pane().Sequence()->load(), before + std::size(cases));
    EXPECT_EQ(world_.pool().QueuedCount(), 0u);
}

// The JSON panel's text box as the user reads it.
std::wstring JsonText(PreviewPane& pane) {
    HWND box = pane.JsonPanel()->TextBox();
    std::wstring text(static_cast<size_t>(SendMessageW(box, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    text.resize(static_cast<size_t>(SendMessageW(box, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

TEST_F(PreviewPaneTest, AJsonRowShowsTheFormattedDocumentAndAPictureRowHidesIt) {
    PreviewPane& pane = world_.pane();
    ASSERT_NE(pane.JsonPanel(), nullptr);
    const std::wstring path = FixturePath(L"json-example.json");
    pane.ShowForRow(PreviewKind::Json, path);
    HWND panel = pane.JsonPanel()->Handle();
    EXPECT_TRUE(IsWindowVisible(panel));
    EXPECT_EQ(JsonText(pane), L"Чтение…");
    const ULONGLONG start = GetTickCount64();
    while (world_.host().jsonResults == 0 && GetTickCount64() - start < kGiveUpMs) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        Pump();
    }
    ASSERT_EQ(world_.host().jsonResults, 1u);
    // Formatted as jq formats it, apart from the line ends.
    std::ifstream ref(std::filesystem::path(FixturePath(L"json-example.jq.txt")), std::ios::binary);
    std::string expected((std::istreambuf_iterator<char>(ref)), std::istreambuf_iterator<char>());
    while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r')) expected.pop_back();
    std::wstring shown = JsonText(pane);
    std::string narrow;
    for (wchar_t c : shown)
        if (c != L'\r') narrow += static_cast<char>(c);  // the example is ASCII
    if (GetSettings().JsonFormat) {
        EXPECT_EQ(narrow, expected);
    }
    RECT panelRect{}, client{};
    GetWindowRect(panel, &panelRect);
    GetClientRect(world_.hwnd(), &client);
    EXPECT_EQ(panelRect.right - panelRect.left, client.right) << "over the whole pane";

    // The same file again: not read again.
    const uint64_t requested = pane.Sequence()->load();
    pane.ShowForRow(PreviewKind::Json, path);
    EXPECT_EQ(pane.Sequence()->load(), requested);

    // A picture row hides the panel and forgets the file; coming back reads it again.
    pane.ShowForRow(PreviewKind::Picture, FixturePath(L"viewer\\green.jpg"));
    ASSERT_TRUE(world_.WaitForVerdicts());
    EXPECT_FALSE(IsWindowVisible(panel));
    EXPECT_TRUE(pane.JsonPath().empty());
    EXPECT_EQ(JsonText(pane), L"");
    pane.ShowForRow(PreviewKind::Json, path);
    EXPECT_EQ(JsonText(pane), L"Чтение…");
    // A file that cannot be read says so.
    pane.ShowForRow(PreviewKind::Json, FixturePath(L"no-such-file.json"));
    const size_t before = world_.host().jsonResults;
    const ULONGLONG again = GetTickCount64();
    while (JsonText(pane) != L"Не удалось прочитать файл" && GetTickCount64() - again < kGiveUpMs) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        Pump();
    }
    EXPECT_GT(world_.host().jsonResults, before);
    EXPECT_EQ(JsonText(pane), L"Не удалось прочитать файл");
}

TEST_F(PreviewPaneTest, AComicBookRowShowsItsFirstPage) {
    // The first page of the fixture book, decoded from the archive through tar.exe.
    world_.pane().ShowForRow(PreviewKind::Comic, FixturePath(L"comics\\basic.cbz"));
    ASSERT_TRUE(world_.WaitForVerdicts());
    EXPECT_EQ(world_.host().verdicts.back(), PreviewVerdict::Show);
    EXPECT_TRUE(world_.pane().View().HasPicture());
    // A damaged book fails like a damaged picture.
    world_.pane().ShowForRow(PreviewKind::Comic, FixturePath(L"comics\\damaged.cbz"));
    ASSERT_TRUE(world_.WaitForVerdicts());
    EXPECT_EQ(world_.host().verdicts.back(), PreviewVerdict::Fail);
    EXPECT_EQ(world_.pane().View().Message(), L"Предпросмотр недоступен");
}

TEST_F(PreviewPaneTest, ATorrentRowShowsItsSummaryAtOnce) {
    world_.pane().RequestPreview(FixturePath(L"viewer\\green.jpg"));
    ASSERT_TRUE(world_.WaitForVerdicts());
    const uint64_t requested = world_.pane().Sequence()->load();
    struct Case {
        const wchar_t* fixture;
        const wchar_t* expectedStart;
    } cases[] = {
        {L"torrent\\single.torrent", nullptr},
        {L"torrent\\multi.torrent", nullptr},
        {L"text.txt", L"Повреждённый торрент"},
    };
    for (const Case& c : cases) {
        const std::wstring path = FixturePath(c.fixture);
        world_.pane().ShowForRow(PreviewKind::Torrent, path);
        const ImageView& view = world_.pane().View();
        EXPECT_FALSE(view.HasPicture());
        const std::wstring expected = TorrentPreviewText(path);
        EXPECT_EQ(view.Message(), expected);
        if (c.expectedStart) EXPECT_EQ(expected.rfind(c.expectedStart, 0), 0u) << expected.c_str();
        else EXPECT_EQ(expected.find(L"Повреждённый"), std::wstring::npos) << expected.c_str();
        EXPECT_EQ(world_.pane().TextColour(), RGB(30, 30, 30));
        EXPECT_TRUE(world_.pane().TextPadded());
        EXPECT_TRUE(world_.pane().PreviewPath().empty());
    }
    EXPECT_EQ(world_.pane().Sequence()->load(), requested) << "read on the interface thread, no job";

    // Ticks come with every repaint of the list: an unchanged torrent is not read again. The
    // copy's bytes are spoilt with its size and write time kept, so a second reading would show
    // the damage; a new write time makes it read again.
    TempFolder folder;
    const std::wstring copy = folder / L"copy.torrent";
    ASSERT_TRUE(CopyFileW(FixturePath(L"torrent\\single.torrent").c_str(), copy.c_str(), FALSE));
    world_.pane().ShowForRow(PreviewKind::Torrent, copy);
    const std::wstring summary = world_.pane().View().Message();
    ASSERT_EQ(summary, TorrentPreviewText(copy));
    HANDLE f = CreateFileW(copy.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    FILETIME written{};
    GetFileTime(f, nullptr, nullptr, &written);
    const std::vector<char> zeros(static_cast<size_t>(GetFileSize(f, nullptr)), 0);
    DWORD done = 0;
    WriteFile(f, zeros.data(), static_cast<DWORD>(zeros.size()), &done, nullptr);
    SetFileTime(f, nullptr, nullptr, &written);
    CloseHandle(f);
    world_.pane().ShowForRow(PreviewKind::Torrent, copy);
    EXPECT_EQ(world_.pane().View().Message(), summary) << "not read again at a tick";
    f = CreateFileW(copy.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ULARGE_INTEGER later{{written.dwLowDateTime, written.dwHighDateTime}};
    later.QuadPart += 20'000'000;  // two seconds
    const FILETIME newer{later.LowPart, later.HighPart};
    SetFileTime(f, nullptr, nullptr, &newer);
    CloseHandle(f);
    world_.pane().ShowForRow(PreviewKind::Torrent, copy);
    EXPECT_EQ(world_.pane().View().Message().rfind(L"Повреждённый торрент", 0), 0u) << "read again once changed";
}

TEST_F(PreviewPaneTest, AFileThatCannotBeDecodedShowsTheFailureText) {
    TempFolder folder;
    ASSERT_TRUE(CopyFixture(L"text.txt", folder.path(), L"damaged.jpg"));
    // Comic books and drawings have no producer yet: they fail the same way.
    ASSERT_TRUE(CopyFixture(L"viewer\\red.jpg", folder.path(), L"book.cbz"));
    ASSERT_TRUE(CopyFixture(L"viewer\\red.jpg", folder.path(), L"plan.DWG"));
    struct Case {
        PreviewKind kind;
        std::wstring path;
    };
    const Case cases[] = {
        {PreviewKind::Picture, FixturePath(L"empty.jpg")},
        {PreviewKind::Picture, folder / L"damaged.jpg"},
        {PreviewKind::Picture, folder / L"missing.png"},
        {PreviewKind::Comic, folder / L"book.cbz"},
        {PreviewKind::Drawing, folder / L"plan.DWG"},
    };
    for (const Case& c : cases) {
        world_.pane().RequestPreview(FixturePath(L"viewer\\blue.jpg"));
        ASSERT_TRUE(world_.WaitForVerdicts());
        ASSERT_TRUE(world_.pane().View().HasPicture());

        world_.pane().ShowForRow(c.kind, c.path);
        ASSERT_TRUE(world_.WaitForVerdicts()) << testing::PrintToString(c.path);
        EXPECT_EQ(world_.LastVerdict(), PreviewVerdict::Fail) << testing::PrintToString(c.path);
        EXPECT_FALSE(world_.pane().View().HasPicture());
        EXPECT_EQ(world_.pane().View().Message(), L"Предпросмотр недоступен");
        // Readable on the light pane even when no other text was shown before.
        EXPECT_EQ(world_.pane().TextColour(), RGB(120, 120, 120));
        EXPECT_EQ(world_.pane().PreviewPath(), c.path);
    }
}

TEST_F(PreviewPaneTest, AResultFromBeforeANavigationIsDropped) {
    world_.pane().RequestPreview(FixturePath(L"viewer\\red.jpg"));
    ASSERT_TRUE(world_.WaitForVerdicts());
    ASSERT_EQ(world_.pane().View().PictureWidth(), 64u);

    const std::wstring yellow = FixturePath(L"viewer\\yellow-200x100.png");
    world_.pane().RequestPreview(yellow);
    ASSERT_TRUE(world_.WaitForQueuedResult());
    // The user navigated (and, in this race, came back to the same file's path) while the
    // result was on its way.
    world_.pool().SetGeneration(world_.pool().Generation() + 1);
    ASSERT_TRUE(world_.WaitForVerdicts());
    EXPECT_EQ(world_.LastVerdict(), PreviewVerdict::DropOldGeneration);
    EXPECT_EQ(world_.pane().View().PictureWidth(), 64u) << "the old picture stays";

    // A request in the new generation is shown.
    world_.pane().RequestPreview(yellow);
    ASSERT_TRUE(world_.WaitForVerdicts());
    EXPECT_EQ(world_.LastVerdict(), PreviewVerdict::Show);
    EXPECT_EQ(world_.pane().View().PictureWidth(), 200u);
}

TEST_F(PreviewPaneTest, AResultForAFileNoLongerFocusedIsDropped) {
    // Focus moved from a picture to a text file while the picture was decoding.
    world_.pane().ShowForRow(PreviewKind::Picture, FixturePath(L"viewer\\red.jpg"));
    ASSERT_TRUE(world_.WaitForQueuedResult());
    world_.pane().ShowForRow(PreviewKind::Other, FixturePath(L"text.txt"));
    ASSERT_TRUE(world_.WaitForVerdicts());
    EXPECT_EQ(world_.LastVerdict(), PreviewVerdict::DropOtherPath);
    EXPECT_FALSE(world_.pane().View().HasPicture());
    EXPECT_EQ(world_.pane().View().Message(), L"Не изображение");

    // Focus moved to another picture: the first one's result must not flash up.
    world_.pane().RequestPreview(FixturePath(L"viewer\\green.jpg"));
    ASSERT_TRUE(world_.WaitForQueuedResult());
    world_.pane().RequestPreview(FixturePath(L"viewer\\yellow-200x100.png"));
    ASSERT_TRUE(world_.WaitForVerdicts(2));
    EXPECT_EQ(world_.host().verdicts[world_.host().verdicts.size() - 2], PreviewVerdict::DropOtherPath);
    EXPECT_EQ(world_.LastVerdict(), PreviewVerdict::Show);
    EXPECT_EQ(world_.pane().View().PictureWidth(), 200u);
}

TEST_F(PreviewPaneTest, ClearEmptiesThePaneAndForgetsThePath) {
    world_.pane().RequestPreview(FixturePath(L"viewer\\red.jpg"));
    ASSERT_TRUE(world_.WaitForVerdicts());
    ASSERT_TRUE(world_.pane().View().HasPicture());
    world_.pane().Clear();
    EXPECT_FALSE(world_.pane().View().HasPicture());
    EXPECT_TRUE(world_.pane().View().Message().empty());
    EXPECT_TRUE(world_.pane().PreviewPath().empty());

    world_.pane().ShowForRow(PreviewKind::Other, FixturePath(L"text.txt"));
    world_.pane().Clear();
    EXPECT_TRUE(world_.pane().View().Message().empty());

    // An empty path requests nothing.
    const uint64_t before = world_.pane().Sequence()->load();
    world_.pane().RequestPreview(L"");
    EXPECT_EQ(world_.pane().Sequence()->load(), before);
    EXPECT_TRUE(world_.pane().PreviewPath().empty());
}

TEST_F(PreviewPaneTest, DrainResultsFreesWhatIsStillQueued) {
    // A real job's result, left in the queue.
    world_.pane().RequestPreview(FixturePath(L"viewer\\blue.jpg"));
    ASSERT_TRUE(world_.WaitForQueuedResult());
    // And posted results holding a picture whose release can be observed.
    auto picture = std::make_shared<LoadedImage>();
    std::weak_ptr<LoadedImage> watch = picture;
    for (int i = 0; i < 3; ++i) {
        auto result = std::make_unique<PreviewResult>();
        result->path = L"C:\\queued.jpg";
        result->picture = picture;
        ASSERT_TRUE(PostMessageW(world_.hwnd(), WM_BROWSER_PREVIEW_READY, 0, reinterpret_cast<LPARAM>(result.get())));
        result.release();
    }
    picture.reset();
    ASSERT_FALSE(watch.expired());
    // Another message for the window is not the drain's business.
    ASSERT_TRUE(PostMessageW(world_.hwnd(), WM_NULL, 7, 7));

    EXPECT_EQ(DrainOwned<PreviewResult>(world_.hwnd(), WM_BROWSER_PREVIEW_READY), 4u);
    EXPECT_TRUE(watch.expired());
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, world_.hwnd(), WM_BROWSER_PREVIEW_READY, WM_BROWSER_PREVIEW_READY, PM_NOREMOVE));
    EXPECT_TRUE(PeekMessageW(&msg, world_.hwnd(), WM_NULL, WM_NULL, PM_REMOVE));
    EXPECT_EQ(DrainOwned<PreviewResult>(world_.hwnd(), WM_BROWSER_PREVIEW_READY), 0u);
    EXPECT_TRUE(world_.host().verdicts.empty());
}

// ---- holding the down arrow ----

constexpr int kBurst = 50;
constexpr const wchar_t* kBurstFolderVariable = L"ZAV_PREVIEW_BURST_FOLDER";

std::wstring BurstName(int i) {
    wchar_t name[32];
    swprintf(name, 32, L"p%02d.jpg", i);
    return name;
}

std::wstring EnvironmentValue(const wchar_t* name) {
    wchar_t buffer[2048];
    const DWORD n = GetEnvironmentVariableW(name, buffer, 2048);
    return (n == 0 || n >= 2048) ? std::wstring() : std::wstring(buffer, n);
}

// The child side: started by PreviewBurst.ShowsOnlyTheLastPicture with the log switched on.
TEST(PreviewBurstChild, RequestsEveryPicture) {
    const std::wstring folder = EnvironmentValue(kBurstFolderVariable);
    if (folder.empty()) GTEST_SKIP() << "runs only as the child of PreviewBurst.ShowsOnlyTheLastPicture";
    ScopedComInit com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ASSERT_TRUE(LogEnabled());
    PaneWorld world;
    ASSERT_TRUE(world.ok());
    const std::wstring last = folder + L"\\" + BurstName(kBurst - 1);
    for (int i = 0; i < kBurst; ++i) {
        // One row per key repeat, faster than the settle pause; the interface keeps handling
        // its messages in between, as the browser does.
        world.pane().ShowForRow(PreviewKind::Picture, folder + L"\\" + BurstName(i));
        Pump();
        Sleep(8);
    }
    ASSERT_TRUE(world.WaitForVerdicts());
    // Every queued job has been taken, then the running ones end; what they posted is judged.
    const ULONGLONG start = GetTickCount64();
    while (world.pool().QueuedCount() != 0 && GetTickCount64() - start < kGiveUpMs) Sleep(5);
    world.pool().Stop();
    Pump();
    EXPECT_EQ(world.host().shownPaths, std::vector<std::wstring>{last});
    EXPECT_EQ(world.pane().View().PictureWidth(), 64u);
}

// The log's messages (the text after "%8u [%04u] ").
std::vector<std::wstring> LogMessages(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::wstring text(bytes.size() / 2, L'\0');
    for (size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    std::vector<std::wstring> messages;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring line = text.substr(start, end - start);
        start = end + 2;
        const size_t bracket = line.find(L"] ");
        messages.push_back(bracket == std::wstring::npos ? line : line.substr(bracket + 2));
    }
    return messages;
}

bool StartsWith(const std::wstring& text, const std::wstring& head) { return text.compare(0, head.size(), head) == 0; }

TEST(PreviewBurst, ShowsOnlyTheLastPicture) {
    TempFolder root;
    const std::wstring pictures = root / L"pictures";
    const std::wstring temp = root / L"temp";
    ASSERT_TRUE(CreateDirectoryW(pictures.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
    const wchar_t* colours[] = {L"viewer\\red.jpg", L"viewer\\green.jpg", L"viewer\\blue.jpg"};
    for (int i = 0; i < kBurst; ++i) ASSERT_TRUE(CopyFixture(colours[i % 3], pictures, BurstName(i)));

    // A private temporary folder gives the child a log file of its own.
    ASSERT_EQ(RunTestInChild(L"PreviewBurstChild.RequestsEveryPicture",
                             {L"ZAV_LOG=1", L"TMP=" + temp, L"TEMP=" + temp,
                              std::wstring(kBurstFolderVariable) + L"=" + pictures},
                             90000),
              0)
        << "the child's own checks failed";

    const std::wstring last = pictures + L"\\" + BurstName(kBurst - 1);
    int requests = 0, skips = 0, skips2 = 0, loaded = 0, shown = 0, otherPath = 0, oldGeneration = 0, failed = 0;
    for (const std::wstring& m : LogMessages(temp + L"\\zav-glimra.log")) {
        if (StartsWith(m, L"preview request seq=")) {
            ++requests;
        } else if (StartsWith(m, L"preview skip seq=")) {
            ++skips;
        } else if (StartsWith(m, L"preview skip2 seq=")) {
            ++skips2;
        } else if (StartsWith(m, L"preview loaded seq=")) {
            ++loaded;
            EXPECT_NE(m.find(L" ok=1 in "), std::wstring::npos) << testing::PrintToString(m);
        } else if (StartsWith(m, L"preview shown ")) {
            ++shown;
            EXPECT_EQ(m, L"preview shown " + last);
        } else if (m == L"preview drop: another file is under the cursor now") {
            ++otherPath;
        } else if (StartsWith(m, L"preview drop: old generation ")) {
            ++oldGeneration;
        } else if (StartsWith(m, L"preview failed ")) {
            ++failed;
        }
    }
    EXPECT_EQ(requests, kBurst);
    // Every job ends in exactly one way.
    EXPECT_EQ(skips + skips2 + loaded, kBurst) << skips << " " << skips2 << " " << loaded;
    EXPECT_GT(skips + skips2, 0);
    EXPECT_EQ(shown, 1);
    EXPECT_LE(otherPath, 2);
    EXPECT_EQ(otherPath, loaded - 1) << "every decoded picture but the last is dropped";
    EXPECT_EQ(oldGeneration, 0);
    EXPECT_EQ(failed, 0);
}

}  // namespace
