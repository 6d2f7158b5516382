// The viewer window in this process, driven through its messages on the test desktop.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <shlobj.h>
#include <thread>

#include "common/com_init.h"
#include "common/settings.h"
#include "main-program/viewer/viewer_window.h"
#include "tests/support/message_box_probe.h"
#include "tests/support/screen_block.h"
#include "tests/support/test_paths.h"
#include "tests/support/window_driver.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);


// Answers the shell's folder browser of this process on a helper thread: reads its texts, selects
// the folder (none: cancels) and presses OK; then, for a while, reads and closes a message box
// that may follow.
class FolderPickerAnswer {
public:
    FolderPickerAnswer(std::wstring folder, DWORD waitForNoteMs) : folder_(std::move(folder)) {
        thread_ = std::thread([this, waitForNoteMs] {
            HWND browser = FindDialog(true, 10000);
            if (!browser) return;
            Sleep(200);
            browserTexts_ = StaticTexts(browser);
            appeared_ = true;
            if (!folder_.empty()) {
                // Under load the tree may not follow the first time: select until it shows the folder.
                const std::wstring last = folder_.substr(folder_.find_last_of(L'\\') + 1);
                for (int attempt = 0; attempt < 30 && SelectedTreeText(browser) != last; ++attempt) {
                    SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(folder_.c_str()));
                    Sleep(100);
                }
            }
            PostMessageW(browser, WM_COMMAND, MAKEWPARAM(folder_.empty() ? IDCANCEL : IDOK, BN_CLICKED), 0);
            if (!waitForNoteMs) return;
            const ULONGLONG end = GetTickCount64() + 3000;
            while (IsWindow(browser) && GetTickCount64() < end) Sleep(20);
            if (HWND note = FindDialog(false, waitForNoteMs)) {
                Sleep(100);
                noteTexts_ = StaticTexts(note);
                PostMessageW(note, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            }
        });
    }
    ~FolderPickerAnswer() {
        if (thread_.joinable()) thread_.join();
    }
    // Waits for the helper; whether the browser appeared, and its static texts.
    bool Appeared(std::wstring* texts = nullptr) {
        if (thread_.joinable()) thread_.join();
        if (texts) *texts = browserTexts_;
        return appeared_;
    }
    // The static texts of the message box after the browser (empty when none came).
    std::wstring Note() {
        if (thread_.joinable()) thread_.join();
        return noteTexts_;
    }

private:
    static bool HasTree(HWND dialog) {
        bool found = false;
        EnumChildWindows(
            dialog,
            [](HWND child, LPARAM lParam) -> BOOL {
                wchar_t name[64];
                GetClassNameW(child, name, 64);
                if (lstrcmpiW(name, L"SysTreeView32") == 0) *reinterpret_cast<bool*>(lParam) = true;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }
    // A visible dialog of this process, with a tree (the folder browser) or without (a message box).
    static HWND FindDialog(bool withTree, DWORD timeoutMs) {
        struct Search {
            bool withTree;
            HWND found;
        } search{withTree, nullptr};
        const ULONGLONG end = GetTickCount64() + timeoutMs;
        while (GetTickCount64() < end) {
            EnumWindows(
                [](HWND hwnd, LPARAM lParam) -> BOOL {
                    auto* s = reinterpret_cast<Search*>(lParam);
                    DWORD pid = 0;
                    GetWindowThreadProcessId(hwnd, &pid);
                    wchar_t name[64];
                    GetClassNameW(hwnd, name, 64);
                    if (pid == GetCurrentProcessId() && lstrcmpW(name, L"#32770") == 0 && IsWindowVisible(hwnd) &&
                        HasTree(hwnd) == s->withTree) {
                        s->found = hwnd;
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&search));
            if (search.found) return search.found;
            Sleep(50);
        }
        return nullptr;
    }
    // The text of the folder browser's selected tree item.
    static std::wstring SelectedTreeText(HWND dialog) {
        HWND tree = nullptr;
        EnumChildWindows(
            dialog,
            [](HWND child, LPARAM lParam) -> BOOL {
                wchar_t name[64];
                GetClassNameW(child, name, 64);
                if (lstrcmpiW(name, L"SysTreeView32") != 0) return TRUE;
                *reinterpret_cast<HWND*>(lParam) = child;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&tree));
        if (!tree) return {};
        const auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
        if (!item) return {};
        wchar_t text[MAX_PATH] = {};
        TVITEMW tv{};
        tv.mask = TVIF_TEXT;
        tv.hItem = item;
        tv.pszText = text;
        tv.cchTextMax = MAX_PATH;
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
        return text;
    }
    static std::wstring StaticTexts(HWND dialog) {
        std::wstring texts;
        EnumChildWindows(
            dialog,
            [](HWND child, LPARAM lParam) -> BOOL {
                wchar_t name[64];
                GetClassNameW(child, name, 64);
                const std::wstring text = WindowText(child);
                if (lstrcmpiW(name, L"Static") == 0 && !text.empty()) *reinterpret_cast<std::wstring*>(lParam) += text + L"\n";
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&texts));
        return texts;
    }

    std::wstring folder_;
    std::wstring browserTexts_, noteTexts_;
    bool appeared_ = false;
    std::thread thread_;
};

class ViewerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
        InitCommonControlsEx(&icc);
        Settings& s = GetSettings();
        s = Settings{};
        s.ViewerWindowed = true;
        s.ViewMax = false;
        s.ViewX = 20;
        s.ViewY = 20;
        s.ViewW = 800;
        s.ViewH = 600;
        ASSERT_TRUE(CopyFixture(L"viewer\\red.jpg", dir_.path(), L"a.jpg"));
        ASSERT_TRUE(CopyFixture(L"viewer\\green.jpg", dir_.path(), L"b.jpg"));
        ASSERT_TRUE(CopyFixture(L"viewer\\blue.jpg", dir_.path(), L"c.jpg"));
    }

    void TearDown() override {
        ImageView::LimitMaxBitmapSizeForTests(0);
        // The viewer belongs to its window: destroying the window frees it.
        if (viewerWindow_ && IsWindow(viewerWindow_)) DestroyWindow(viewerWindow_);
        viewer_ = nullptr;
        // The viewer saves the settings as it closes; leave no test values behind.
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
    }

    ViewerWindow& Open(const std::wstring& path) {
        viewer_ = ViewerWindow::Open(path, nullptr);
        EXPECT_NE(viewer_, nullptr);
        viewerWindow_ = viewer_ ? viewer_->Window() : nullptr;
        return *viewer_;
    }

    bool WaitShown(const std::wstring& name) {
        return PumpUntil([&] {
            return viewer_->CurrentPath() == dir_ / name && viewer_->View().HasPicture() && viewer_->ListBuilt() &&
                   WindowText(viewer_->Window()).find(name) == 0;
        });
    }

    // A fresh paint (the first frame of a Direct2D window may stay blank here), then the colour
    // at the canvas point.
    COLORREF CanvasPixel(int x, int y) {
        HWND canvas = viewer_->Canvas();
        for (int i = 0; i < 2; ++i) {
            InvalidateRect(canvas, nullptr, FALSE);
            UpdateWindow(canvas);
            PumpFor(100);
        }
        return ScreenPixel(canvas, x, y);
    }

    POINT CanvasCentre() {
        RECT rc;
        GetClientRect(viewer_->Canvas(), &rc);
        return {rc.right / 2, rc.bottom / 2};
    }

    void Key(WPARAM key) {
        SendMessageW(viewer_->Canvas(), WM_KEYDOWN, key, 0);
    }

    // Light text pixels in a band across the middle of the canvas (the message is centred).
    bool ShowsText() {
        HWND canvas = viewer_->Canvas();
        RECT rc;
        GetClientRect(canvas, &rc);
        RECT band{0, rc.bottom / 2 - 30, rc.right, rc.bottom / 2 + 30};
        bool seen = false;
        PumpUntil([&] {
            seen = CountPixels(ScreenBlock(canvas, band), [](COLORREF c) {
                       return GetRValue(c) > 150 && GetGValue(c) > 150 && GetBValue(c) > 150;
                   }) > 20;
            return seen;
        }, 3000);
        return seen;
    }

    // The colour at a canvas point once the screen shows it, waiting without input or repaints.
    bool ScreenBecomes(POINT at, COLORREF colour, DWORD timeoutMs = 5000) {
        return PumpUntil([&] { return ColourNear(ScreenPixel(viewer_->Canvas(), at.x, at.y), colour); }, timeoutMs);
    }

    ScopedComInit com_{COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE};
    TempFolder dir_;
    ViewerWindow* viewer_ = nullptr;  // good while viewerWindow_ exists
    HWND viewerWindow_ = nullptr;
};

}  // namespace

TEST_F(ViewerWindowTest, WindowedViewerShowsTitleStatusToolbarAndPixels) {
    ViewerWindow& v = Open(dir_ / L"b.jpg");
    wchar_t cls[64];
    GetClassNameW(v.Window(), cls, 64);
    EXPECT_STREQ(cls, L"ZAVGlimraFullscreen");
    ASSERT_TRUE(WaitShown(L"b.jpg"));
    EXPECT_EQ(WindowText(v.Window()), L"b.jpg  [2/3] \u2014 ZAV Glimra");

    POINT c = CanvasCentre();
    EXPECT_TRUE(ColourNear(CanvasPixel(c.x, c.y), kGreen)) << std::hex << CanvasPixel(c.x, c.y);
    EXPECT_TRUE(ColourNear(CanvasPixel(3, 3), RGB(0, 0, 0)));  // the background around a small picture

    ASSERT_TRUE(PumpUntil([&] { return StatusBarText(v.StatusBar(), 3) == L"100 %"; }));
    EXPECT_EQ(StatusBarText(v.StatusBar(), 0), L"2/3  b.jpg");
    EXPECT_NE(StatusBarText(v.StatusBar(), 1).find(L" KB"), std::wstring::npos);
    EXPECT_EQ(StatusBarText(v.StatusBar(), 2), L"64 \u00D7 48");
    EXPECT_EQ(GetDlgCtrlID(v.StatusBar()), kViewerStatusId);
    EXPECT_EQ(GetDlgCtrlID(v.Toolbar()), kViewerToolbarId);

    struct Button {
        int id;
        const wchar_t* label;
        bool enabled;
    } buttons[] = {{310, L"Проводник", true},  {311, L"Увеличить", true},   {312, L"Уменьшить", true},
                   {313, L"Редактировать", true}, {314, L"Печать", false},     {315, L"Переместить", true},
                   {316, L"Копировать", true},   {317, L"Удалить", true},     {318, L"Свойства", true}};
    for (const Button& b : buttons) {
        EXPECT_EQ(ToolbarButtonText(v.Toolbar(), b.id), b.label) << b.id;
        EXPECT_EQ(ToolbarButtonEnabled(v.Toolbar(), b.id), b.enabled) << b.id;
    }
    EXPECT_EQ(SendMessageW(v.Toolbar(), TB_BUTTONCOUNT, 0, 0), 13);  // nine buttons, four separators
}

TEST_F(ViewerWindowTest, KeysStepThroughTheFolderWithAndWithoutLooping) {
    ViewerWindow& v = Open(dir_ / L"b.jpg");
    ASSERT_TRUE(WaitShown(L"b.jpg"));
    Key(VK_RIGHT);
    ASSERT_TRUE(WaitShown(L"c.jpg"));
    EXPECT_EQ(WindowText(v.Window()), L"c.jpg  [3/3] \u2014 ZAV Glimra");
    EXPECT_EQ(StatusBarText(v.StatusBar(), 0), L"3/3  c.jpg");
    POINT c = CanvasCentre();
    EXPECT_TRUE(ColourNear(CanvasPixel(c.x, c.y), kBlue));

    Key(VK_SPACE);  // the last picture without looping: stays
    PumpFor(100);
    EXPECT_EQ(v.CurrentPath(), dir_ / L"c.jpg");
    GetSettings().LoopNavigation = true;
    Key(VK_NEXT);
    ASSERT_TRUE(WaitShown(L"a.jpg"));
    EXPECT_TRUE(ColourNear(CanvasPixel(c.x, c.y), kRed));
    Key(VK_BACK);
    ASSERT_TRUE(WaitShown(L"c.jpg"));
    Key(VK_HOME);
    ASSERT_TRUE(WaitShown(L"a.jpg"));
    Key(VK_END);
    ASSERT_TRUE(WaitShown(L"c.jpg"));
    // The wheel towards the user is the next picture.
    SendMessageW(v.Canvas(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    ASSERT_TRUE(WaitShown(L"a.jpg"));
}

TEST_F(ViewerWindowTest, NeighboursArePreloadedIntoTheCache) {
    ViewerWindow& v = Open(dir_ / L"b.jpg");
    ASSERT_TRUE(WaitShown(L"b.jpg"));
    ASSERT_TRUE(PumpUntil([&] { return v.Cache().Entries().size() == 3; }));
    EXPECT_NE(v.Cache().Find(dir_ / L"a.jpg"), nullptr);
    EXPECT_NE(v.Cache().Find(dir_ / L"c.jpg"), nullptr);
    // A cached neighbour shows at once, without waiting for the loader.
    Key(VK_LEFT);
    EXPECT_EQ(v.CurrentPath(), dir_ / L"a.jpg");
    EXPECT_TRUE(v.View().HasPicture());
    EXPECT_EQ(WindowText(v.Window()), L"a.jpg  [1/3] \u2014 ZAV Glimra");
}

TEST_F(ViewerWindowTest, FileThatDoesNotDecodeShowsNoPictureAndNavigationWorks) {
    HANDLE h = CreateFileW((dir_ / L"notes.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    ViewerWindow& v = Open(dir_ / L"notes.txt");
    ASSERT_TRUE(PumpUntil([&] { return v.ListBuilt(); }));
    EXPECT_FALSE(v.View().HasPicture());
    EXPECT_EQ(v.View().Message(), L"Не удалось открыть файл:\nnotes.txt");
    EXPECT_TRUE(ShowsText()) << "no text drawn in the middle of the canvas";
    EXPECT_EQ(v.Index(), 0u);  // not in the list of pictures
    EXPECT_EQ(StatusBarText(v.StatusBar(), 2), L"");
    Key(VK_RIGHT);
    ASSERT_TRUE(WaitShown(L"b.jpg"));
}

TEST_F(ViewerWindowTest, PlusKeyZoomsAboutTheMiddleOfTheCanvas) {
    ASSERT_TRUE(CopyFixture(L"viewer\\yellow-200x100.png", dir_.path(), L"d.png"));
    GetSettings().ViewW = 480;
    GetSettings().ViewH = 360;
    ViewerWindow& v = Open(dir_ / L"d.png");
    ASSERT_TRUE(WaitShown(L"d.png"));
    for (int i = 0; i < 6; ++i) Key(VK_ADD);
    EXPECT_NEAR(v.View().EffectiveScale(), 3.8147f, 0.01f);  // 1.25^6
    EXPECT_TRUE(v.View().CanPan());
    // About the canvas centre the picture stays centred; about the monitor's centre it would not.
    // (Within a pixel: the middle of an odd-sized canvas is a whole pixel.)
    EXPECT_NEAR(v.View().PanX(), 0.0f, 1.0f);
    EXPECT_NEAR(v.View().PanY(), 0.0f, 1.0f);
    Key('1');
    EXPECT_FLOAT_EQ(v.View().EffectiveScale(), 1.0f);
    Key(VK_SUBTRACT);
    EXPECT_FLOAT_EQ(v.View().EffectiveScale(), 0.8f);
    ASSERT_TRUE(PumpUntil([&] { return StatusBarText(v.StatusBar(), 3) == L"80 %"; }));
}

TEST_F(ViewerWindowTest, DeleteKeyRecyclesAndShowsTheNeighbourThenTheLastClosesTheOwnedViewer) {
    // An owner window that records the path handed back when the viewer closes.
    static std::wstring returned;
    returned.clear();
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (msg == WM_VIEWER_CLOSED) {
            std::unique_ptr<std::wstring> path(reinterpret_cast<std::wstring*>(lParam));
            returned = *path;
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    };
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ViewerTestOwner";
    RegisterClassW(&wc);
    HWND owner = CreateWindowExW(0, L"ViewerTestOwner", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                                 nullptr, wc.hInstance, nullptr);
    ASSERT_NE(owner, nullptr);

    HWND viewer = OpenViewerWindow(owner, dir_ / L"c.jpg");
    ASSERT_NE(viewer, nullptr);
    auto title = [&] { return WindowText(viewer); };
    ASSERT_TRUE(PumpUntil([&] { return title() == L"c.jpg  [3/3] \u2014 ZAV Glimra"; }));
    HWND canvas = FindWindowExW(viewer, nullptr, kCanvasClass, nullptr);
    ASSERT_NE(canvas, nullptr);

    // The last of the list: the one before it comes next.
    SendMessageW(canvas, WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(GetFileAttributesW((dir_ / L"c.jpg").c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(PumpUntil([&] { return title() == L"b.jpg  [2/2] \u2014 ZAV Glimra"; }));
    SendMessageW(canvas, WM_KEYDOWN, VK_DELETE, 0);
    ASSERT_TRUE(PumpUntil([&] { return title() == L"a.jpg \u2014 ZAV Glimra"; }));
    // Deleting the only picture left closes the viewer; the owner gets the last path.
    SendMessageW(canvas, WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_FALSE(IsWindow(viewer));
    ASSERT_TRUE(PumpUntil([&] { return !returned.empty(); }));
    EXPECT_EQ(returned, dir_ / L"a.jpg");
    EXPECT_EQ(GetFileAttributesW((dir_ / L"a.jpg").c_str()), INVALID_FILE_ATTRIBUTES);
    DestroyWindow(owner);
}

TEST_F(ViewerWindowTest, EscClosesWithoutTouchingTheDestroyedViewer) {
    static std::wstring returned;
    returned.clear();
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    HWND viewer = OpenViewerWindow(owner, dir_ / L"a.jpg");
    ASSERT_NE(viewer, nullptr);
    HWND canvas = FindWindowExW(viewer, nullptr, kCanvasClass, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return WindowText(viewer).find(L"[1/3]") != std::wstring::npos; }));
    SendMessageW(canvas, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(IsWindow(viewer));
    // The path handed to the owner is freed with its message.
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, owner, WM_VIEWER_CLOSED, WM_VIEWER_CLOSED, PM_REMOVE));
    std::unique_ptr<std::wstring> path(reinterpret_cast<std::wstring*>(msg.lParam));
    EXPECT_EQ(*path, dir_ / L"a.jpg");
    DestroyWindow(owner);
}

TEST_F(ViewerWindowTest, EditWithoutTheEditorBesideTheProgramWarns) {
    ViewerWindow& v = Open(dir_ / L"a.jpg");
    ASSERT_TRUE(WaitShown(L"a.jpg"));
    MessageBoxAnswerer answer(IDOK);
    SendMessageW(v.Window(), WM_COMMAND, MAKEWPARAM(kCmdEdit, 0), 0);
    EXPECT_EQ(answer.Text(), L"Не найден ZAV-Retusa.exe.\nОн должен лежать в одной папке с программой.");
    EXPECT_TRUE(IsWindow(v.Window()));
}

TEST_F(ViewerWindowTest, AnimatedGifPlaysItsCompositedFrames) {
    ASSERT_TRUE(CopyFixture(L"viewer\\anim3.gif", dir_.path(), L"e.gif"));
    ViewerWindow& v = Open(dir_ / L"e.gif");
    ASSERT_TRUE(PumpUntil([&] { return v.Animation() != nullptr; }));
    ASSERT_EQ(v.Animation()->frames.size(), 3u);
    EXPECT_EQ(v.Animation()->frames[0].delay, 100u);
    // Timer 2 walks the frames; every one of them comes round.
    ASSERT_TRUE(PumpUntil([&] { return v.AnimationFrame() == 1; }, 5000));
    ASSERT_TRUE(PumpUntil([&] { return v.AnimationFrame() == 2; }, 5000));
    ASSERT_TRUE(PumpUntil([&] { return v.AnimationFrame() == 0; }, 5000));
    // Stepping away stops the animation at once.
    Key(VK_HOME);
    EXPECT_EQ(v.Animation(), nullptr);
}

TEST_F(ViewerWindowTest, FullScreenCoversTheMonitorAndClosesOnEscape) {
    GetSettings().ViewerWindowed = false;
    ViewerWindow& v = Open(dir_ / L"a.jpg");
    EXPECT_EQ(v.Canvas(), nullptr);
    EXPECT_EQ(v.StatusBar(), nullptr);
    EXPECT_TRUE(GetWindowLongW(v.Window(), GWL_STYLE) & WS_POPUP);
    RECT r;
    GetWindowRect(v.Window(), &r);
    MONITORINFO mi{sizeof(mi)};
    GetMonitorInfoW(MonitorFromWindow(v.Window(), MONITOR_DEFAULTTONEAREST), &mi);
    EXPECT_EQ(r.right - r.left, mi.rcMonitor.right - mi.rcMonitor.left);
    EXPECT_EQ(r.bottom - r.top, mi.rcMonitor.bottom - mi.rcMonitor.top);
    ASSERT_TRUE(PumpUntil([&] { return v.View().HasPicture() && v.ListBuilt(); }));
    SendMessageW(v.Window(), WM_KEYDOWN, VK_RIGHT, 0);
    ASSERT_TRUE(PumpUntil([&] { return v.CurrentPath() == dir_ / L"b.jpg"; }));
    HWND window = v.Window();
    SendMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(ViewerWindowTest, ClosingWhileDecodingFreesWhatIsQueued) {
    const long before = DecodeResultCount::Live();
    ViewerWindow& v = Open(dir_ / L"a.jpg");
    // Queue more work than can finish before the window goes.
    for (int i = 0; i < 6; ++i) SendMessageW(v.Canvas(), WM_KEYDOWN, VK_RIGHT, 0);
    // Without dispatching anything, let the loader post results to the window.
    MSG queued;
    auto posted = [&] {
        return PeekMessageW(&queued, v.Window(), WM_VIEWER_DECODED, WM_VIEWER_DECODED, PM_NOREMOVE) != FALSE;
    };
    for (int i = 0; i < 100 && !posted(); ++i) Sleep(50);
    ASSERT_TRUE(posted()) << "nothing was posted to free";
    ASSERT_GT(DecodeResultCount::Live(), before);
    HWND window = v.Window();
    DestroyWindow(window);
    EXPECT_FALSE(IsWindow(window));
    // Every result posted to the window and not yet handled was freed with it; none comes later.
    EXPECT_EQ(DecodeResultCount::Live(), before);
    PumpFor(200);
    EXPECT_EQ(DecodeResultCount::Live(), before);
}

TEST_F(ViewerWindowTest, FileDeletedWhileShownOnlyBeepsOnDelete) {
    ViewerWindow& v = Open(dir_ / L"a.jpg");
    ASSERT_TRUE(WaitShown(L"a.jpg"));
    ASSERT_TRUE(DeleteFileW((dir_ / L"a.jpg").c_str()));
    Key(VK_DELETE);
    EXPECT_TRUE(IsWindow(v.Window()));
    EXPECT_EQ(v.CurrentPath(), dir_ / L"a.jpg");
    EXPECT_TRUE(v.View().HasPicture());
    Key(VK_RIGHT);
    ASSERT_TRUE(WaitShown(L"b.jpg"));
}

TEST_F(ViewerWindowTest, PathLongerThan260Characters) {
    std::wstring folder = dir_.path();
    while (folder.size() < 300) {
        folder += L"\\папка с очень длинным именем для проверки";
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    }
    ASSERT_TRUE(CopyFixture(L"viewer\\red.jpg", folder, L"x.jpg"));
    ASSERT_TRUE(CopyFixture(L"viewer\\blue.jpg", folder, L"y.jpg"));
    ViewerWindow& v = Open(folder + L"\\x.jpg");
    ASSERT_TRUE(PumpUntil([&] { return v.View().HasPicture() && v.ListBuilt(); }));
    EXPECT_EQ(v.List().size(), 2u);
    EXPECT_EQ(WindowText(v.Window()), L"x.jpg  [1/2] \u2014 ZAV Glimra");
    Key(VK_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return v.CurrentPath() == folder + L"\\y.jpg" && v.View().HasPicture(); }));
}

TEST_F(ViewerWindowTest, DamagedAndEmptyFilesShowNoPictureWithoutCrashing) {
    for (const wchar_t* name : {L"empty.jpg", L"text.txt"}) {
        ASSERT_TRUE(CopyFixture(name, dir_.path(), std::wstring(L"z-") + name));
    }
    ViewerWindow& v = Open(dir_ / L"z-empty.jpg");
    ASSERT_TRUE(PumpUntil([&] { return v.ListBuilt(); }));
    EXPECT_FALSE(v.View().HasPicture());
    // The empty file is in the list (it is named like a picture); stepping past it works.
    EXPECT_EQ(v.List().size(), 4u);
    EXPECT_EQ(v.Index(), 3u);
    Key(VK_HOME);
    ASSERT_TRUE(WaitShown(L"a.jpg"));
}

TEST_F(ViewerWindowTest, FullScreenHidesTheCursorAfterTheMouseStops) {
    GetSettings().ViewerWindowed = false;
    ViewerWindow& v = Open(dir_ / L"a.jpg");
    SendMessageW(v.Window(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    EXPECT_FALSE(v.CursorHidden());
    ASSERT_TRUE(PumpUntil([&] { return v.CursorHidden(); }, 5000));
    SendMessageW(v.Window(), WM_MOUSEMOVE, 0, MAKELPARAM(12, 10));
    EXPECT_FALSE(v.CursorHidden());
    // A press shows it too and restarts the wait.
    ASSERT_TRUE(PumpUntil([&] { return v.CursorHidden(); }, 5000));
    SendMessageW(v.Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(12, 10));
    EXPECT_FALSE(v.CursorHidden());
    SendMessageW(v.Window(), WM_LBUTTONUP, 0, MAKELPARAM(12, 10));
}

// A failed file after an animation: the animation stops, and its next frames never cover the
// failure text.
TEST_F(ViewerWindowTest, FailureAfterAnAnimationStopsItAndKeepsTheText) {
    ASSERT_TRUE(CopyFixture(L"viewer\\anim3.gif", dir_.path(), L"e.gif"));
    ASSERT_TRUE(CopyFixture(L"empty.jpg", dir_.path(), L"f.jpg"));
    ViewerWindow& v = Open(dir_ / L"e.gif");
    ASSERT_TRUE(PumpUntil([&] { return v.Animation() != nullptr && v.ListBuilt(); }));
    Key(VK_RIGHT);
    const std::wstring text = L"Не удалось открыть файл:\nf.jpg";
    ASSERT_TRUE(PumpUntil([&] { return v.View().Message() == text; }));
    EXPECT_EQ(v.Animation(), nullptr);
    PumpFor(700);  // seven frame times of the animation
    EXPECT_EQ(v.View().Message(), text);
    EXPECT_FALSE(v.View().HasPicture());
    EXPECT_EQ(StatusBarText(v.StatusBar(), 2), L"");
    EXPECT_EQ(WindowText(v.Window()), L"f.jpg  [5/5] \u2014 ZAV Glimra");
    // On screen: the text, and none of the animation's red, green or blue where it was drawn.
    EXPECT_TRUE(ShowsText());
    POINT c = CanvasCentre();
    const auto block = ScreenBlock(v.Canvas(), RECT{c.x - 20, c.y - 15, c.x + 20, c.y + 15});
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(CountPixels(block, [](COLORREF p) {
                  return ColourNear(p, kRed) || ColourNear(p, kGreen) || ColourNear(p, kBlue);
              }), 0u);
}

// About 100 bytes claiming an 11585 x 11585 screen: no crash, no gigabytes, the failure text.
TEST_F(ViewerWindowTest, GifWithAHugeScreenShowsTheFailureText) {
    ASSERT_TRUE(CopyFixture(L"viewer\\huge-screen.gif", dir_.path(), L"h.gif"));
    ViewerWindow& v = Open(dir_ / L"h.gif");
    ASSERT_TRUE(PumpUntil([&] { return v.View().Message() == L"Не удалось открыть файл:\nh.gif"; }));
    EXPECT_FALSE(v.View().HasPicture());
    EXPECT_EQ(v.Animation(), nullptr);
    EXPECT_EQ(StatusBarText(v.StatusBar(), 2), L"");
    EXPECT_TRUE(ShowsText());
    // The viewer goes on: the next picture shows.
    Key(VK_HOME);
    ASSERT_TRUE(WaitShown(L"a.jpg"));
}

// An animation on a canvas wider than one Direct2D bitmap plays on screen: both frame colours
// show in turn (at one picture pixel per screen pixel the 24-pixel-high strip is easy to see).
TEST_F(ViewerWindowTest, AnimationWiderThanTheBitmapLimitPlaysOnScreen) {
    ASSERT_TRUE(CopyFixture(L"viewer\\wide-anim.gif", dir_.path(), L"w.gif"));
    ViewerWindow& v = Open(dir_ / L"w.gif");
    ASSERT_TRUE(PumpUntil([&] { return v.Animation() != nullptr; }));
    EXPECT_EQ(v.Animation()->width, 17000u);
    EXPECT_LE(v.Animation()->frameWidth, v.View().MaxBitmapSize());
    Key('1');
    POINT c = CanvasCentre();
    EXPECT_TRUE(ScreenBecomes(c, RGB(0, 255, 255))) << std::hex << ScreenPixel(v.Canvas(), c.x, c.y);
    EXPECT_TRUE(ScreenBecomes(c, RGB(255, 0, 255))) << std::hex << ScreenPixel(v.Canvas(), c.x, c.y);
    EXPECT_EQ(StatusBarText(v.StatusBar(), 2), L"17000 \u00D7 24");
}

// Full resolution asked for (ShrinkLarge off): a picture wider than 16384 pixels is still drawn.
TEST_F(ViewerWindowTest, PictureWiderThanTheBitmapLimitIsDrawn) {
    ASSERT_TRUE(CopyFixture(L"viewer\\cyan-20000x120.png", dir_.path(), L"wide.png"));
    GetSettings().ShrinkLarge = false;
    ViewerWindow& v = Open(dir_ / L"wide.png");
    ASSERT_TRUE(PumpUntil([&] { return v.View().HasPicture(); }));
    POINT c = CanvasCentre();
    EXPECT_TRUE(ScreenBecomes(c, RGB(0, 255, 255))) << std::hex << ScreenPixel(v.Canvas(), c.x, c.y);
    EXPECT_EQ(StatusBarText(v.StatusBar(), 2), L"20000 \u00D7 120");
    EXPECT_LE(v.View().BitmapWidth(), v.View().MaxBitmapSize());
}

// A device whose largest bitmap is smaller than the box of the first request (made before any
// render target exists): the refused picture is decoded again into the device's limit.
TEST_F(ViewerWindowTest, BitmapRefusedByTheDeviceIsDecodedAgainIntoItsLimit) {
    ASSERT_TRUE(CopyFixture(L"viewer\\magenta-1600x1200.jpg", dir_.path(), L"photo.jpg"));
    GetSettings().ShrinkLarge = false;
    ImageView::LimitMaxBitmapSizeForTests(1024);
    ViewerWindow& v = Open(dir_ / L"photo.jpg");
    POINT c = CanvasCentre();
    EXPECT_TRUE(ScreenBecomes(c, RGB(255, 0, 255))) << std::hex << ScreenPixel(v.Canvas(), c.x, c.y);
    EXPECT_EQ(v.View().MaxBitmapSize(), 1024u);
    EXPECT_EQ(v.View().BitmapWidth(), 1024u);
    EXPECT_EQ(v.View().BitmapHeight(), 768u);
    EXPECT_EQ(StatusBarText(v.StatusBar(), 2), L"1600 \u00D7 1200");
}

// The mouse in a window: dragging pans, a double click toggles between fitting and one picture
// pixel per screen pixel, Ctrl + wheel zooms about the cursor. Read back from the screen: the
// split picture's red/blue border sits at the picture's middle.
TEST_F(ViewerWindowTest, MouseDragsDoubleClicksAndZoomsAboutTheCursor) {
    ASSERT_TRUE(CopyFixture(L"viewer\\split-2000x400.png", dir_.path(), L"split.png"));
    ViewerWindow& v = Open(dir_ / L"split.png");
    ASSERT_TRUE(WaitShown(L"split.png"));
    HWND canvas = v.Canvas();
    POINT c = CanvasCentre();
    auto colourAt = [&](int dx) { return ScreenPixel(canvas, c.x + dx, c.y); };
    auto borderNear = [&](int x) {  // red just left of x, blue just right of it
        return PumpUntil([&] { return ColourNear(colourAt(x - 8), kRed) && ColourNear(colourAt(x + 8), kBlue); },
                         3000);
    };
    Key('1');  // 2000 x 400 at 1:1: wider than the canvas
    ASSERT_TRUE(borderNear(0));
    ASSERT_TRUE(PumpUntil([&] { return StatusBarText(v.StatusBar(), 3) == L"100 %"; }));

    // Drag 40 pixels to the right: the picture follows the mouse.
    SendMessageW(canvas, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
    SendMessageW(canvas, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(c.x + 25, c.y));
    SendMessageW(canvas, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(c.x + 40, c.y));
    SendMessageW(canvas, WM_LBUTTONUP, 0, MAKELPARAM(c.x + 40, c.y));
    EXPECT_TRUE(borderNear(40)) << std::hex << colourAt(32) << " " << colourAt(48);
    // Moving without the button does not pan.
    SendMessageW(canvas, WM_MOUSEMOVE, 0, MAKELPARAM(c.x + 100, c.y));
    EXPECT_TRUE(borderNear(40));

    // Ctrl + wheel away from the user about a point 100 pixels right of the centre: the picture
    // point under the cursor stays, so the border (60 left of the cursor) moves to 75 left of it.
    POINT cursor{c.x + 100, c.y};
    ClientToScreen(canvas, &cursor);
    SendMessageW(canvas, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WHEEL_DELTA), MAKELPARAM(cursor.x, cursor.y));
    EXPECT_TRUE(borderNear(25)) << std::hex << colourAt(17) << " " << colourAt(33);
    ASSERT_TRUE(PumpUntil([&] { return StatusBarText(v.StatusBar(), 3) == L"125 %"; }));

    // Double click with zoom != 1: the picture fits the canvas exactly (its width here).
    RECT rc;
    GetClientRect(canvas, &rc);
    SendMessageW(canvas, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(c.x, c.y));
    const float fit = std::min(rc.right / 2000.0f, rc.bottom / 400.0f);
    EXPECT_NEAR(v.View().EffectiveScale(), fit, 0.001f);
    wchar_t fitText[16];
    swprintf(fitText, 16, L"%d %%", static_cast<int>(fit * 100 + 0.5f));
    ASSERT_TRUE(PumpUntil([&] { return StatusBarText(v.StatusBar(), 3) == fitText; })) << StatusBarText(v.StatusBar(), 3);
    EXPECT_TRUE(borderNear(0));
    EXPECT_TRUE(ColourNear(ScreenPixel(canvas, 3, c.y), kRed));
    EXPECT_TRUE(ColourNear(ScreenPixel(canvas, rc.right - 4, c.y), kBlue));
    // Zoom is 1 again (fitting is the base scale of a large picture): one picture pixel per pixel.
    SendMessageW(canvas, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(c.x, c.y));
    ASSERT_TRUE(PumpUntil([&] { return StatusBarText(v.StatusBar(), 3) == L"100 %"; }));
    EXPECT_TRUE(borderNear(0));
}

// Keys 0 and F fit the picture to the canvas, = and - zoom in and out (status bar read back).
TEST_F(ViewerWindowTest, FitAndZoomKeys) {
    ASSERT_TRUE(CopyFixture(L"viewer\\split-2000x400.png", dir_.path(), L"split.png"));
    ViewerWindow& v = Open(dir_ / L"split.png");
    ASSERT_TRUE(WaitShown(L"split.png"));
    RECT rc;
    GetClientRect(v.Canvas(), &rc);
    const float fit = std::min(rc.right / 2000.0f, rc.bottom / 400.0f);
    auto percent = [](float scale) {
        wchar_t text[16];
        swprintf(text, 16, L"%d %%", static_cast<int>(scale * 100 + 0.5f));
        return std::wstring(text);
    };
    auto zoomShown = [&](const std::wstring& text) {
        return PumpUntil([&] { return StatusBarText(v.StatusBar(), 3) == text; }, 3000);
    };
    struct Step {
        WPARAM key;
        float scale;
    } steps[] = {
        {'1', 1.0f}, {'0', fit}, {VK_OEM_PLUS, fit * 1.25f}, {VK_OEM_PLUS, fit * 1.5625f},
        {'F', fit},  {VK_OEM_MINUS, fit * 0.8f}, {'1', 1.0f}, {VK_OEM_MINUS, 0.8f}, {VK_OEM_PLUS, 1.0f},
    };
    for (const Step& s : steps) {
        Key(s.key);
        EXPECT_NEAR(v.View().EffectiveScale(), s.scale, 0.001f) << s.key;
        EXPECT_TRUE(zoomShown(percent(s.scale))) << s.key << ": " << StatusBarText(v.StatusBar(), 3);
    }
    // Fitting fills the canvas's width: red at the left edge, blue at the right.
    Key('F');
    PumpFor(300);
    EXPECT_TRUE(ColourNear(ScreenPixel(v.Canvas(), 3, rc.bottom / 2), kRed));
    EXPECT_TRUE(ColourNear(ScreenPixel(v.Canvas(), rc.right - 4, rc.bottom / 2), kBlue));
}

// The toolbar's delete asks first, with No as the default button; only Yes deletes.
TEST_F(ViewerWindowTest, DeleteCommandAsksWithNoAsTheDefault) {
    ViewerWindow& v = Open(dir_ / L"a.jpg");
    ASSERT_TRUE(WaitShown(L"a.jpg"));
    {
        MessageBoxProbe probe(MessageBoxProbe::kDefaultButton);
        SendMessageW(v.Window(), WM_COMMAND, MAKEWPARAM(kCmdDelete, 0), 0);
        const MessageBoxSeen seen = probe.Seen();
        ASSERT_TRUE(seen.appeared);
        EXPECT_EQ(seen.text, L"Удалить файл в корзину?\n\na.jpg");
        EXPECT_EQ(seen.caption, L"ZAV Glimra");
        EXPECT_EQ(seen.defaultButton, IDNO);
        EXPECT_TRUE(seen.hasIcon);
    }
    EXPECT_NE(GetFileAttributesW((dir_ / L"a.jpg").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(v.CurrentPath(), dir_ / L"a.jpg");
    {
        MessageBoxProbe probe(IDYES);
        SendMessageW(v.Window(), WM_COMMAND, MAKEWPARAM(kCmdDelete, 0), 0);
        EXPECT_TRUE(probe.Seen().appeared);
    }
    EXPECT_EQ(GetFileAttributesW((dir_ / L"a.jpg").c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(PumpUntil([&] { return WindowText(v.Window()) == L"b.jpg  [1/2] \u2014 ZAV Glimra"; }));
}

// The properties button opens the attributes dialog for the current picture, owned by the viewer.
TEST_F(ViewerWindowTest, PropertiesButtonOpensTheAttributesDialogForThePicture) {
    ViewerWindow& v = Open(dir_ / L"b.jpg");
    ASSERT_TRUE(WaitShown(L"b.jpg"));
    const std::wstring path = dir_ / L"b.jpg";
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    static HWND s_viewer;
    static std::wstring s_heading;
    static bool s_ownerDisabled;
    s_viewer = v.Window();
    s_heading.clear();
    s_ownerDisabled = false;
    // Acts from a thread timer, which fires inside the dialog's own message loop.
    UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
        HWND dialog = FindWindowW(L"ZAVAttributesDialog", nullptr);
        if (!dialog || !IsWindowVisible(dialog)) return;
        KillTimer(nullptr, id);
        s_heading = WindowText(GetDlgItem(dialog, 100));
        s_ownerDisabled = GetWindow(dialog, GW_OWNER) == s_viewer && !IsWindowEnabled(s_viewer);
        SendMessageW(GetDlgItem(dialog, 110), BM_CLICK, 0, 0);  // "Только чтение" off
        SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    });
    SendMessageW(v.Window(), WM_COMMAND, MAKEWPARAM(kCmdProperties, 0), 0);
    KillTimer(nullptr, timer);
    EXPECT_EQ(s_heading, L"b.jpg");
    EXPECT_TRUE(s_ownerDisabled) << "owned by the viewer, which waits meanwhile";
    EXPECT_FALSE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(IsWindowEnabled(v.Window()));
    EXPECT_EQ(v.CurrentPath(), path);
}

// Closing while minimised keeps "maximised" for the next start.
TEST_F(ViewerWindowTest, ClosedWhileMinimisedStaysMaximised) {
    GetSettings().ViewMax = true;
    ViewerWindow& v = Open(dir_ / L"a.jpg");
    ASSERT_TRUE(IsZoomed(v.Window()));
    ShowWindow(v.Window(), SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(v.Window()));
    DestroyWindow(v.Window());
    EXPECT_TRUE(GetSettings().ViewMax);
    DWORD saved = 0, size = sizeof(saved);
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, L"ViewMax", RRF_RT_REG_DWORD, nullptr, &saved, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(saved, 1u);
}

// With the work area starting below the screen's top (a taskbar at the top), the placement comes
// back where it was: saved and restored in the same (work-area) coordinates, no creeping.
TEST_F(ViewerWindowTest, PlacementDoesNotCreepWithATaskbarAtTheTop) {
    RECT oldArea{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &oldArea, 0);
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    RECT area{0, 80, screenW, screenH};
    SystemParametersInfoW(SPI_SETWORKAREA, 0, &area, 0);
    struct RestoreArea {
        RECT r;
        ~RestoreArea() { SystemParametersInfoW(SPI_SETWORKAREA, 0, &r, 0); }
    } restore{oldArea};
    RECT now{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &now, 0);
    // Does the runtime report placements relative to the work area at all?
    HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 200, 300, 300, 200, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    WINDOWPLACEMENT wp{sizeof(wp)};
    GetWindowPlacement(probe, &wp);
    DestroyWindow(probe);
    if (now.top != 80 || wp.rcNormalPosition.top == 300) {
        GTEST_SKIP() << "this runtime reports window placements in screen coordinates (work area top "
                     << now.top << ", placement top " << wp.rcNormalPosition.top << "): nothing can creep";
    }
    GetSettings().ViewX = 150;
    GetSettings().ViewY = 160;
    RECT first{};
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        ViewerWindow& v = Open(dir_ / L"a.jpg");
        RECT r;
        GetWindowRect(v.Window(), &r);
        if (start == 0) first = r;
        EXPECT_EQ(r.left, first.left);
        EXPECT_EQ(r.top, first.top);
        EXPECT_EQ(r.top, 160 + 80);  // work-area coordinates on the screen
        DestroyWindow(v.Window());
        viewer_ = nullptr;
        EXPECT_EQ(GetSettings().ViewX, 150);
        EXPECT_EQ(GetSettings().ViewY, 160);
    }
}

// Move and copy ask for a folder in the shell's folder browser and hand the file to the transfer:
// a copy leaves the viewer where it is, a move goes on to the next picture; the picture's own
// folder gets a note for a copy and nothing for a move.
TEST_F(ViewerWindowTest, MoveAndCopyToAFolderChosenInTheShellsBrowser) {
    TempFolder other;
    struct Case {
        const char* title;
        int command;
        bool ownFolder;       // choose the picture's own folder
        bool cancel;          // close the folder browser without a folder
        const wchar_t* browserTitle;
        bool noteShown;       // "Файл уже лежит в этой папке."
        bool inOther, leftHere;
        const wchar_t* titleAfter;
    };
    const Case cases[] = {
        {"copy", kCmdCopy, false, false, L"Копировать в папку", false, true, true, L"a.jpg  [1/3] \u2014 ZAV Glimra"},
        {"copy cancelled", kCmdCopy, false, true, L"Копировать в папку", false, false, true, L"a.jpg  [1/3] \u2014 ZAV Glimra"},
        {"copy into its own folder", kCmdCopy, true, false, L"Копировать в папку", true, false, true,
         L"a.jpg  [1/3] \u2014 ZAV Glimra"},
        {"move into its own folder", kCmdMove, true, false, L"Переместить в папку", false, false, true,
         L"a.jpg  [1/3] \u2014 ZAV Glimra"},
        {"move", kCmdMove, false, false, L"Переместить в папку", false, true, false, L"b.jpg  [1/2] \u2014 ZAV Glimra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        DeleteFileW((other / L"a.jpg").c_str());
        ViewerWindow& v = Open(dir_ / L"a.jpg");
        ASSERT_TRUE(WaitShown(L"a.jpg"));
        {
            FolderPickerAnswer picker(c.cancel ? L"" : (c.ownFolder ? dir_.path() : other.path()),
                                      c.noteShown ? 10000 : 1000);
            SendMessageW(v.Window(), WM_COMMAND, MAKEWPARAM(c.command, 0), 0);
            std::wstring texts;
            EXPECT_TRUE(picker.Appeared(&texts));
            EXPECT_NE(texts.find(c.browserTitle), std::wstring::npos) << texts;
            EXPECT_EQ(picker.Note(), c.noteShown ? L"Файл уже лежит в этой папке.\n" : L"");
        }
        EXPECT_EQ(GetFileAttributesW((other / L"a.jpg").c_str()) != INVALID_FILE_ATTRIBUTES, c.inOther);
        EXPECT_EQ(GetFileAttributesW((dir_ / L"a.jpg").c_str()) != INVALID_FILE_ATTRIBUTES, c.leftHere);
        EXPECT_TRUE(PumpUntil([&] { return WindowText(v.Window()) == c.titleAfter; })) << WindowText(v.Window());
        DestroyWindow(viewerWindow_);
        viewerWindow_ = nullptr;
    }
}
