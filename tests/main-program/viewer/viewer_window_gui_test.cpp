// The viewer window in this process, driven through its messages on the test desktop.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "common/com_init.h"
#include "common/settings.h"
#include "main-program/viewer/viewer_window.h"
#include "tests/support/test_paths.h"
#include "tests/support/window_driver.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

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
        if (viewer_ && viewer_->Window()) DestroyWindow(viewer_->Window());
        viewer_.reset();
        // The viewer saves the settings as it closes; leave no test values behind.
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
    }

    ViewerWindow& Open(const std::wstring& path) {
        viewer_ = std::make_unique<ViewerWindow>(nullptr, false, nullptr);
        EXPECT_TRUE(viewer_->Create(path));
        viewer_->Show();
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

    ComInit com_{COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE};
    TempFolder dir_;
    std::unique_ptr<ViewerWindow> viewer_;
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
                   {313, L"Редактировать", true}, {314, L"Печать", false},     {315, L"Переместить", false},
                   {316, L"Копировать", false},   {317, L"Удалить", true},     {318, L"Свойства", false}};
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
    SendMessageW(v.Window(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(v.Window(), nullptr);
}

TEST_F(ViewerWindowTest, ClosingWhileDecodingFreesWhatIsQueued) {
    ViewerWindow& v = Open(dir_ / L"a.jpg");
    // Queue more work than can finish before the window goes.
    for (int i = 0; i < 6; ++i) SendMessageW(v.Canvas(), WM_KEYDOWN, VK_RIGHT, 0);
    DestroyWindow(v.Window());
    EXPECT_FALSE(v.Loader().Running());
    PumpFor(200);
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
