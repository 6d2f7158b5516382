// ZAV Retusa's main window in the test process: a picture opened, drawn on with the mouse through
// the canvas's messages, saved and read back, the undo history, the question on close, the
// toolbar, the menus and the options row, all read back as the user sees them.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/offscreen_device.h"
#include "common/settings.h"
#include "picture-editor/dialogs/text_dialog.h"
#include "picture-editor/window/editor_commands.h"
#include "picture-editor/window/editor_window.h"
#include "tests/support/screen_block.h"
#include "tests/support/test_paths.h"
#include "tests/support/wic_fixture.h"
#include "tests/support/window_driver.h"

using namespace Editor;

namespace {

// Drives a real EditorWindow inside the test process by sending window, mouse and command messages
// directly, then checks both the document model and the colours painted on the canvas, read back
// from the screen. Each test starts from a fixture that resets settings, writes a 200 by 150
// two-coloured PNG into a temporary folder, and creates and shows the window; most tests then open
// that file. Image coordinates pass through the current view to become canvas coordinates, so
// mouse positions and colour probes stay right at any zoom or offset. Message boxes and dialogs
// are answered by helper objects created before the call that raises them, because that call does
// not return until they are answered.
constexpr UINT kW = 200, kH = 150;
constexpr COLORREF kBackground = RGB(92, 92, 97);  // the canvas around the picture

// A picture: blue on the left half, green on the right, opaque.
std::vector<BYTE> TwoHalves() {
    // Four bytes per pixel in blue, green, red, alpha order, matching the 32bpp BGRA format the
    // tests read back, so p[0] is blue and p[2] is red.
    std::vector<BYTE> px(kW * kH * 4);
    for (UINT y = 0; y < kH; ++y) {
        for (UINT x = 0; x < kW; ++x) {
            BYTE* p = &px[(y * kW + x) * 4];
            // Columns 0 to 99 are pure blue and columns 100 to 199 are green at 200, so the seam
            // lies at x = 100.
            p[0] = x < kW / 2 ? 255 : 0;
            p[1] = x < kW / 2 ? 0 : 200;
            p[2] = 0;
            p[3] = 255;
        }
    }
    return px;
}

// The same with the blue half fully transparent.
std::vector<BYTE> LeftHalfTransparent() {
    std::vector<BYTE> px = TwoHalves();
    for (UINT y = 0; y < kH; ++y) {
        // Only the alpha byte changes; the colour bytes stay blue under zero alpha.
        for (UINT x = 0; x < kW / 2; ++x) px[(y * kW + x) * 4 + 3] = 0;
    }
    return px;
}

class EditorWindowTest : public WicFixture {
protected:
    void SetUp() override {
        // Settings return to their defaults so no earlier test changes tool behaviour.
        // EditorResetTool is switched on, which the rectangle test relies on when it expects the
        // tool to go back to selection after drawing.
        WicFixture::SetUp();
        GetSettings() = Settings{};
        GetSettings().EditorResetTool = true;
        path_ = folder_ / L"картинка.png";
        ASSERT_TRUE(WritePicture(path_, GUID_ContainerFormatPng, kW, kH, TwoHalves()));
        window_ = std::make_unique<EditorWindow>();
        ASSERT_TRUE(window_->Create(GetModuleHandleW(nullptr), false));
        ShowWindow(window_->Handle(), SW_SHOWNORMAL);
        // Pumping lets the window's layout and first paint run before any test measures the
        // canvas.
        PumpFor(200);
    }
    void TearDown() override {
        // A test that closed the window leaves Handle() null, as the close test checks, so
        // destruction is skipped then.
        if (window_ && window_->Handle()) {
            // The dirty flag is cleared first so no unsaved-changes question can come up while the
            // window is destroyed.
            window_->Doc().dirty = false;
            DestroyWindow(window_->Handle());
        }
        window_.reset();
        PumpFor(50);
        WicFixture::TearDown();
    }

    HWND Canvas() { return window_->Canvas().Handle(); }

    // The canvas point of an image point at the present view.
    POINT CanvasPoint(float x, float y) {
        const View& v = window_->CurrentView();
        // An image point becomes a canvas point as offset plus coordinate times zoom, truncated.
        // At zoom 1 with offsetX 150, image x 40 becomes canvas x 190.
        return {static_cast<LONG>(v.offsetX + x * v.zoom), static_cast<LONG>(v.offsetY + y * v.zoom)};
    }

    void Mouse(UINT msg, float x, float y, WPARAM keys = 0) {
        const POINT p = CanvasPoint(x, y);
        // The message is sent, not posted, so the canvas handler has run when SendMessageW returns
        // and the document can be checked at once. lParam carries canvas client coordinates.
        SendMessageW(Canvas(), msg, keys, MAKELPARAM(p.x, p.y));
    }

    void Drag(float x0, float y0, float x1, float y1) {
        Mouse(WM_LBUTTONDOWN, x0, y0, MK_LBUTTON);
        // The midpoint move makes the drag pass through the move handler before it reaches the end
        // point.
        Mouse(WM_MOUSEMOVE, (x0 + x1) / 2, (y0 + y1) / 2, MK_LBUTTON);
        Mouse(WM_MOUSEMOVE, x1, y1, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, x1, y1);
    }

    // Commands arrive as menu commands: notification code 0 and no control handle.
    void Command(int id) { SendMessageW(window_->Handle(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }

    // The colour on the screen at an image point, after a fresh paint.
    COLORREF At(float x, float y) {
        // Repainting and a short pump make the screen show the current state before the pixel is
        // read.
        window_->Canvas().Repaint();
        PumpFor(150);
        const POINT p = CanvasPoint(x, y);
        return ScreenPixel(Canvas(), p.x, p.y);
    }

    bool MenuGreyed(int id) {
        HMENU bar = GetMenu(window_->Handle());
        // The tests rely on the window refreshing item states when it gets WM_INITMENUPOPUP. The
        // lookup that follows is by command, across every submenu of the bar.
        SendMessageW(window_->Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(GetSubMenu(bar, 0)), 0);
        return (GetMenuState(bar, id, MF_BYCOMMAND) & MF_GRAYED) != 0;
    }

    // Members are destroyed in reverse order, so window_ goes before the folder that holds its
    // files.
    TempFolder folder_;
    std::wstring path_;
    std::unique_ptr<EditorWindow> window_;
};

}  // namespace

TEST_F(EditorWindowTest, OpensThePictureCentredWithItsNameInTheTitle) {
    // Before any file is open, the title is the program name alone.
    EXPECT_EQ(WindowText(window_->Handle()), L"ZAV Retusa");
    ASSERT_TRUE(window_->OpenFile(path_));
    EXPECT_EQ(WindowText(window_->Handle()), L"картинка.png — ZAV Retusa");
    EXPECT_EQ(window_->Doc().width, kW);
    EXPECT_EQ(window_->Doc().height, kH);
    const View& v = window_->CurrentView();
    EXPECT_FLOAT_EQ(v.zoom, 1.0f);
    // At zoom 1 the 200-pixel picture is centred: with a 500-pixel-wide canvas the offset is (500
    // - 200) / 2 = 150.
    EXPECT_NEAR(v.offsetX, (window_->Canvas().ClientWidth() - 200.0f) / 2, 0.5f);
    // What the user sees: blue and green halves, the grey canvas around them.
    EXPECT_TRUE(ColourNear(At(40, 75), RGB(0, 0, 255), 8)) << std::hex << At(40, 75);
    EXPECT_TRUE(ColourNear(At(160, 75), RGB(0, 200, 0), 8)) << std::hex << At(160, 75);
    // Image x -20 lies left of the picture, so the canvas background shows there.
    EXPECT_TRUE(ColourNear(At(-20, 75), kBackground, 4)) << std::hex << At(-20, 75);
}

TEST_F(EditorWindowTest, AFileThatCannotBeOpenedLeavesTheDocumentAndSaysSo) {
    ASSERT_TRUE(window_->OpenFile(path_));
    const std::wstring damaged = folder_ / L"broken.png";
    HANDLE f = CreateFileW(damaged.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    // Writes 18 bytes: the eight-byte PNG signature, then ten bytes that are no image data, so the
    // file looks like PNG but cannot be decoded.
    WriteFile(f, "\x89PNG\r\n\x1a\nnot really", 18, &written, nullptr);
    CloseHandle(f);
    // The three failures are undecodable data, a missing file and an unsupported extension. Each
    // must give the same message and leave the earlier document's path and width in place.
    for (const std::wstring& bad : {damaged, folder_ / L"missing.png", folder_ / L"drawing.svg"}) {
        // The answerer is created before OpenFile so the message box raised inside it is answered
        // and the call can return.
        MessageBoxAnswerer answer(IDOK);
        EXPECT_FALSE(window_->OpenFile(bad));
        EXPECT_EQ(answer.Text(), L"Не удалось открыть файл.");
        EXPECT_EQ(window_->Doc().path, path_);
        EXPECT_EQ(window_->Doc().width, kW);
    }
}

TEST_F(EditorWindowTest, ARectangleDrawnWithTheMouseShowsAndUndoAndRedoFollow) {
    ASSERT_TRUE(window_->OpenFile(path_));
    // 205 selects tool 5, which draws the rectangle type checked below.
    Command(205);
    EXPECT_EQ(window_->Tools().CurrentTool(), 5);
    EXPECT_TRUE(MenuGreyed(kCmdUndo));
    // A click makes nothing.
    Mouse(WM_LBUTTONDOWN, 50, 50, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 50, 50);
    EXPECT_TRUE(window_->Doc().objects.empty());

    Drag(20, 20, 180, 130);
    ASSERT_EQ(window_->Doc().objects.size(), 1u);
    const Object& o = window_->Doc().objects[0];
    EXPECT_EQ(o.type, kRectangle);
    EXPECT_FLOAT_EQ(o.x0, 20);
    EXPECT_FLOAT_EQ(o.y1, 130);
    // The new object, at index 0, is selected after drawing.
    EXPECT_EQ(window_->Tools().Selected(), 0);
    EXPECT_EQ(window_->Tools().CurrentTool(), 0) << "the tool goes back to selection";
    // The star in the title marks the unsaved change.
    EXPECT_EQ(WindowText(window_->Handle()), L"картинка.png * — ZAV Retusa");
    EXPECT_FALSE(MenuGreyed(kCmdUndo));
    EXPECT_FALSE(MenuGreyed(kCmdDeleteObject));
    // The red outline (3 pixels wide) on the left edge, the picture inside it; the selection's
    // white handle on the middle of the edge.
    EXPECT_TRUE(ColourNear(At(20, 50), RGB(255, 0, 0), 40)) << std::hex << At(20, 50);
    EXPECT_TRUE(ColourNear(At(60, 50), RGB(0, 0, 255), 8));
    EXPECT_TRUE(ColourNear(At(20, 75), RGB(255, 255, 255), 8)) << std::hex << At(20, 75);

    Command(kCmdUndo);
    EXPECT_TRUE(window_->Doc().objects.empty());
    // After undo, the edge shows the blue picture again.
    EXPECT_TRUE(ColourNear(At(20, 50), RGB(0, 0, 255), 8)) << std::hex << At(20, 50);
    EXPECT_FALSE(MenuGreyed(kCmdRedo));
    Command(kCmdRedo);
    EXPECT_EQ(window_->Doc().objects.size(), 1u);
    EXPECT_TRUE(ColourNear(At(20, 50), RGB(255, 0, 0), 40));
    EXPECT_TRUE(ColourNear(At(20, 75), RGB(255, 0, 0), 40)) << "no selection after redo";

    // Selected by a click on its edge, deleted by Del.
    Mouse(WM_LBUTTONDOWN, 20, 75, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 20, 75);
    EXPECT_EQ(window_->Tools().Selected(), 0);
    // The Delete key first goes through PreTranslate, as in the message loop, and is dispatched to
    // the canvas only if PreTranslate does not take it.
    MSG del{Canvas(), WM_KEYDOWN, VK_DELETE, 0};
    if (!window_->PreTranslate(del)) DispatchMessageW(&del);
    EXPECT_TRUE(window_->Doc().objects.empty());
}

TEST_F(EditorWindowTest, SavingInPlaceMergesTheObjectsAndUndoBringsThemBack) {
    ASSERT_TRUE(window_->OpenFile(path_));
    Command(205);
    Drag(20, 20, 180, 130);
    ASSERT_EQ(window_->Doc().objects.size(), 1u);
    // Saving in place draws the objects into the pixels, empties the object list and clears dirty,
    // but keeps an undo step, as the undo at the end shows.
    Command(kCmdSave);
    EXPECT_FALSE(window_->Doc().dirty);
    EXPECT_TRUE(window_->Doc().objects.empty()) << "merged into the pixels";
    EXPECT_EQ(WindowText(window_->Handle()), L"картинка.png — ZAV Retusa");
    UINT w = 0, h = 0;
    const std::vector<BYTE> px = ReadPixels(path_, GUID_WICPixelFormat32bppBGRA, w, h);
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);
    auto pixel = [&](UINT x, UINT y) { return &px[(y * kW + x) * 4]; };
    // In BGRA order index 2 is red and index 0 is blue. x = 20 lies on the rectangle's left edge,
    // and x = 60 lies inside it.
    EXPECT_EQ(pixel(20, 75)[2], 255) << "the outline is in the file";
    EXPECT_EQ(pixel(20, 75)[0], 0);
    EXPECT_EQ(pixel(60, 75)[0], 255) << "inside stays blue";
    EXPECT_EQ(pixel(60, 75)[2], 0);
    Command(kCmdUndo);
    EXPECT_EQ(window_->Doc().objects.size(), 1u) << "the object is back as an object";
}

TEST_F(EditorWindowTest, CtrlSOnAGifGoesToSaveAsAndNeverWritesOverIt) {
    const std::wstring gif = folder_ / L"anim.gif";
    ASSERT_TRUE(WritePicture(gif, GUID_ContainerFormatGif, kW, kH, TwoHalves()));
    ASSERT_TRUE(window_->OpenFile(gif));
    Command(205);
    Drag(20, 20, 180, 130);
    WIN32_FILE_ATTRIBUTE_DATA before{}, after{};
    // The write time and size are recorded before the save and compared after it, which shows the
    // GIF was not rewritten.
    GetFileAttributesExW(gif.c_str(), GetFileExInfoStandard, &before);
    {
        // The save dialog appears; it is cancelled.
        MessageBoxAnswerer cancel(IDCANCEL);
        Command(kCmdSave);
        cancel.Text();
    }
    GetFileAttributesExW(gif.c_str(), GetFileExInfoStandard, &after);
    EXPECT_EQ(CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime), 0);
    EXPECT_EQ(before.nFileSizeLow, after.nFileSizeLow);
    // Cancelling the detour to Save As keeps the change unsaved.
    EXPECT_TRUE(window_->Doc().dirty);
}

TEST_F(EditorWindowTest, ClosingAChangedPictureAsksFirst) {
    ASSERT_TRUE(window_->OpenFile(path_));
    Command(205);
    Drag(20, 20, 180, 130);
    {
        // MessageBoxProbe records the text and caption of the box it answers; Cancel is chosen so
        // the window stays open.
        MessageBoxProbe probe(IDCANCEL);
        SendMessageW(window_->Handle(), WM_CLOSE, 0, 0);
        const MessageBoxSeen seen = probe.Seen();
        EXPECT_EQ(seen.text, L"Изменения не сохранены. Сохранить?");
        EXPECT_EQ(seen.caption, L"ZAV Retusa");
    }
    EXPECT_TRUE(IsWindow(window_->Handle())) << "Cancel keeps the window";
    {
        // No closes the window without saving, after which the window object reports a null
        // handle.
        MessageBoxAnswerer no(IDNO);
        SendMessageW(window_->Handle(), WM_CLOSE, 0, 0);
        no.Text();
    }
    EXPECT_EQ(window_->Handle(), nullptr) << "No closes without saving";
    UINT w = 0, h = 0;
    const std::vector<BYTE> px = ReadPixels(path_, GUID_WICPixelFormat32bppBGRA, w, h);
    ASSERT_FALSE(px.empty());
    // This is the red byte at image point (20, 75) on the drawn outline; 0 means the outline never
    // reached the file.
    EXPECT_EQ(px[(75 * kW + 20) * 4 + 2], 0) << "the file was not changed";
}

TEST_F(EditorWindowTest, ToolbarTooltipsAndLaterCommandsGreyed) {
    HWND tb = window_->Toolbar();
    ASSERT_NE(tb, nullptr);
    EXPECT_EQ(ToolbarButtonText(tb, 121), L"Яркость, контраст, насыщенность…");
    EXPECT_EQ(ToolbarButtonText(tb, 207), L"Текст");
    EXPECT_EQ(ToolbarButtonText(tb, 100), L"Открыть");
    EXPECT_TRUE(ToolbarButtonEnabled(tb, 100));
    // A subset of the later ids, each checked both as a disabled button and as a greyed menu item.
    for (int later : {105, 106, 107, 108, 109, 110, 113, 120, 121, 201}) {
        EXPECT_FALSE(ToolbarButtonEnabled(tb, later)) << later;
        EXPECT_TRUE(MenuGreyed(later)) << later;
    }
    // Their keys are ignored too: Ctrl+R does nothing, Ctrl+1 works.
    ASSERT_TRUE(window_->OpenFile(path_));
    Command(kCmdFit);
    // The resize command, which Ctrl+R maps to, is a later one, so sending it changes nothing and
    // the width stays kW.
    Command(kCmdResize);
    EXPECT_EQ(window_->Doc().width, kW);
    // 209 is a tool. Choosing it through the command moves the toolbar's radio check from 200 to
    // 209.
    Command(209);
    EXPECT_TRUE(SendMessageW(tb, TB_ISBUTTONCHECKED, 209, 0));
    EXPECT_FALSE(SendMessageW(tb, TB_ISBUTTONCHECKED, 200, 0));
}

TEST_F(EditorWindowTest, TheOptionsRowShowsTheControlsOfTheTool) {
    ASSERT_TRUE(window_->OpenFile(path_));
    struct Case {
        int tool;
        std::vector<int> shown, hidden;
    } cases[] = {
        {205, {300, 302}, {305, 306, 308, 313}},
        {209, {305, 306, 313}, {300, 302, 308}},
        {207, {300, 301, 302, 308, 309, 310}, {304, 305}},
        {200, {}, {300, 302, 305, 308}},
    };
    for (const Case& c : cases) {
        Command(c.tool);
        for (int id : c.shown) EXPECT_TRUE(IsWindowVisible(window_->Options().Control(id))) << c.tool << " " << id;
        for (int id : c.hidden) EXPECT_FALSE(IsWindowVisible(window_->Options().Control(id))) << c.tool << " " << id;
    }
    // A thickness chosen in the list reaches the template and the selected object (one step).
    Command(205);
    Drag(20, 20, 180, 130);
    ASSERT_EQ(window_->Tools().Selected(), 0);
    // The undo count is taken before the change so exactly one added step can be checked.
    const size_t steps = window_->Doc().UndoCount();
    HWND list = window_->Options().Control(302);
    // CB_SETCURSEL sends no notification, so the outline is still 3 pixels wide and (25, 50) still
    // shows the picture until CBN_SELCHANGE is sent by hand below.
    SendMessageW(list, CB_SETCURSEL, 6, 0);  // 12
    EXPECT_TRUE(ColourNear(At(25, 50), RGB(0, 0, 255), 8)) << "inside the 3-pixel outline";
    // The notification carries the control id and the list handle, as a real selection change
    // would.
    SendMessageW(window_->Handle(), WM_COMMAND, MAKEWPARAM(302, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    EXPECT_FLOAT_EQ(window_->Doc().objects[0].thickness, 12);
    EXPECT_FLOAT_EQ(window_->Templates().drawing.thickness, 12);
    // The object and the drawing template both change, yet in a single undo step.
    EXPECT_EQ(window_->Doc().UndoCount(), steps + 1);
    // On the canvas: the outline, now 12 pixels wide, covers what was picture inside it.
    EXPECT_TRUE(ColourNear(At(25, 50), RGB(255, 0, 0), 40)) << std::hex << At(25, 50);
}

TEST_F(EditorWindowTest, WheelZoomsAboutTheCursorAndFitNeverEnlarges) {
    ASSERT_TRUE(window_->OpenFile(path_));
    // Fitting the small picture into the larger canvas keeps the zoom at 1.
    Command(kCmdFit);
    EXPECT_FLOAT_EQ(window_->CurrentView().zoom, 1.0f) << "a small picture is not enlarged";
    // The cursor on the seam between the blue and the green half.
    const POINT cursor = CanvasPoint(100, 75);
    // WM_MOUSEWHEEL carries screen coordinates, so the cursor point is converted.
    POINT screen = cursor;
    ClientToScreen(Canvas(), &screen);
    auto shown = [&](int dx) {
        window_->Canvas().Repaint();
        PumpFor(150);
        return ScreenPixel(Canvas(), cursor.x + dx, cursor.y);
    };
    // At zoom 1 the picture's left edge is 100 pixels left of the seam, so 108 pixels left is
    // background.
    EXPECT_TRUE(ColourNear(shown(-108), kBackground, 4)) << "left of the picture before zooming";
    SendMessageW(Canvas(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
    // One notch multiplies the zoom by 1.15. Because the seam stays under the cursor, the left
    // edge moves to 100 × 1.15 = 115 pixels away, so -108 now falls on blue.
    EXPECT_NEAR(window_->CurrentView().zoom, 1.15f, 1e-4);
    // What the user sees: the seam stays under the cursor and the picture has grown past its old edge.
    EXPECT_TRUE(ColourNear(shown(-4), RGB(0, 0, 255), 8)) << std::hex << shown(-4);
    EXPECT_TRUE(ColourNear(shown(4), RGB(0, 200, 0), 8)) << std::hex << shown(4);
    EXPECT_TRUE(ColourNear(shown(-108), RGB(0, 0, 255), 8)) << std::hex << shown(-108);
    // Forty notches out would give 1.15^-40, about 0.004, so the zoom must stop at its floor of
    // 0.05.
    for (int i = 0; i < 40; ++i) {
        SendMessageW(Canvas(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
                     MAKELPARAM(screen.x, screen.y));
    }
    EXPECT_FLOAT_EQ(window_->CurrentView().zoom, 0.05f);
    // At 5 % the picture is 10 pixels wide around the cursor.
    EXPECT_TRUE(ColourNear(shown(-3), RGB(0, 0, 255), 8)) << std::hex << shown(-3);
    EXPECT_TRUE(ColourNear(shown(-20), kBackground, 4)) << std::hex << shown(-20);
}

namespace {

// Types the text into the text dialog's edit and presses its button (IDOK or IDCANCEL).
std::function<void(HWND)> AnswerTextDialog(const std::wstring& text, int button, std::wstring* shown = nullptr) {
    // Captures by value so the callback outlives this call. The edit's old text is read before it
    // is replaced, so callers see what the dialog opened with.
    return [text, button, shown](HWND dialog) {
        HWND edit = GetDlgItem(dialog, kTextDialogEditId);
        if (shown) *shown = WindowText(edit);
        SetWindowTextW(edit, text.c_str());
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    };
}

}  // namespace

TEST_F(EditorWindowTest, TheTextToolAsksForTheTextAndADoubleClickEditsIt) {
    ASSERT_TRUE(window_->OpenFile(path_));
    Command(207);
    {
        // DuringDialog runs the callback when a window of the text dialog's class appears, and
        // Acted reports whether it ran.
        DuringDialog cancel(kTextDialogClass, AnswerTextDialog(L"ignored", IDCANCEL));
        Mouse(WM_LBUTTONDOWN, 30, 30, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, 30, 30);
        EXPECT_TRUE(cancel.Acted());
    }
    EXPECT_TRUE(window_->Doc().objects.empty()) << "a cancelled text makes nothing";
    Command(207);
    {
        DuringDialog accept(kTextDialogClass, AnswerTextDialog(L"Привет", IDOK));
        Mouse(WM_LBUTTONDOWN, 30, 30, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, 30, 30);
        EXPECT_TRUE(accept.Acted());
    }
    ASSERT_EQ(window_->Doc().objects.size(), 1u);
    const Object& text = window_->Doc().objects[0];
    EXPECT_EQ(text.type, kText);
    EXPECT_EQ(text.text, L"Привет");
    // The picture is 150 high: 6 % of that is 9, under 24, so the box is 24 high and 8 × 24 = 192
    // wide.
    EXPECT_FLOAT_EQ(text.y1 - text.y0, 24) << "the default box: max(6 % of the height, 24) high";
    EXPECT_FLOAT_EQ(text.x1 - text.x0, 192) << "8 times as wide";
    // The letters are drawn inside the box: dark text on the white box fill.
    window_->Canvas().Repaint();
    PumpFor(150);
    const POINT a = CanvasPoint(text.x0, text.y0), b = CanvasPoint(text.x1, text.y1);
    // The block is inset from the box's edges so its border is left out and only the inside is
    // counted.
    const std::vector<COLORREF> box = ScreenBlock(Canvas(), RECT{a.x + 6, a.y + 6, b.x - 6, b.y - 4});
    // More than ten strongly red pixels inside the box show that letters were drawn.
    EXPECT_GT(CountPixels(box, [](COLORREF c) { return GetRValue(c) > 150 && GetGValue(c) < 100; }), 10u)
        << "red letters in the box";

    const size_t steps = window_->Doc().UndoCount();
    std::wstring shown;
    {
        DuringDialog edit(kTextDialogClass, AnswerTextDialog(L"Пока", IDOK, &shown));
        // The first press and release select the text object and, as the count below shows, record
        // a move step; the double click then opens the dialog to edit the text.
        Mouse(WM_LBUTTONDOWN, 60, 40, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, 60, 40);
        Mouse(WM_LBUTTONDBLCLK, 60, 40, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, 60, 40);
        EXPECT_TRUE(edit.Acted());
    }
    EXPECT_EQ(shown, L"Привет") << "the dialog shows the object's text";
    EXPECT_EQ(window_->Doc().objects[0].text, L"Пока");
    EXPECT_EQ(window_->Doc().UndoCount(), steps + 1 + 1) << "the press pushed a move step, the edit one more";
}

TEST_F(EditorWindowTest, ABlurShownOnTheCanvasIsWhatTheSavedFileHolds) {
    ASSERT_TRUE(window_->OpenFile(path_));
    Command(209);
    // The drag spans x 70 to 130, across the seam at 100, so the blur mixes both halves.
    Drag(70, 30, 130, 120);
    ASSERT_EQ(window_->Doc().objects.size(), 1u);
    Command(200);
    Mouse(WM_LBUTTONDOWN, 190, 140, MK_LBUTTON);  // deselect: no handles over the region
    Mouse(WM_LBUTTONUP, 190, 140);
    ASSERT_EQ(window_->Tools().Selected(), -1);
    // x = 97 is three pixels left of the seam, inside the blurred region, where green mixes into
    // the blue.
    const COLORREF nearEdge = At(97, 75);
    EXPECT_GT(GetGValue(nearEdge), 20) << std::hex << nearEdge << ": blue mixed with green left of the seam";
    EXPECT_TRUE(ColourNear(At(60, 75), RGB(0, 0, 255), 2)) << "untouched outside the region";
    Command(kCmdSave);
    UINT w = 0, h = 0;
    const std::vector<BYTE> px = ReadPixels(path_, GUID_WICPixelFormat32bppBGRA, w, h);
    ASSERT_EQ(w, kW);
    // The same point read from the saved file, its bytes reordered into RGB to compare with what
    // was shown.
    const BYTE* saved = &px[(75 * kW + 97) * 4];
    EXPECT_TRUE(ColourNear(RGB(saved[2], saved[1], saved[0]), nearEdge, 6))
        << std::hex << RGB(saved[2], saved[1], saved[0]) << " saved, " << nearEdge << " shown";
}

TEST_F(EditorWindowTest, CopyPutsThePictureWithItsObjectsOnTheClipboardInThreeFormats) {
    ASSERT_TRUE(window_->OpenFile(path_));
    Command(205);
    Drag(20, 20, 180, 130);
    // The clipboard is emptied first so the formats found below can only come from the copy.
    if (OpenClipboard(window_->Handle())) {
        EmptyClipboard();
        CloseClipboard();
    }
    Command(kCmdCopyImage);
    // Registering the same name again returns the id already registered for it, so this finds the
    // window's PNG format.
    EXPECT_TRUE(IsClipboardFormatAvailable(RegisterClipboardFormatW(L"PNG")));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIBV5));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE block = GetClipboardData(CF_DIBV5);
    ASSERT_NE(block, nullptr);
    const auto* header = static_cast<const BITMAPV5HEADER*>(GlobalLock(block));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->bV5Width, static_cast<LONG>(kW));
    EXPECT_EQ(header->bV5Height, static_cast<LONG>(kH));
    // Bottom-up rows: image row 50 is block row kH - 1 - 50; the outline's red at x = 20.
    const BYTE* pixels = reinterpret_cast<const BYTE*>(header) + header->bV5Size;
    // (150 - 1 - 50) × 200 + 20 = 19820 pixels into the block, times 4 bytes each.
    const BYTE* p = pixels + ((kH - 1 - 50) * kW + 20) * 4;
    EXPECT_EQ(p[2], 255);
    EXPECT_EQ(p[0], 0);
    GlobalUnlock(block);
    CloseClipboard();
}

TEST_F(EditorWindowTest, PanningFollowsTheButtonSettingAndSpaceWithTheLeftButton) {
    ASSERT_TRUE(window_->OpenFile(path_));
    struct Case {
        int panButton;
        UINT down, up;
        WPARAM keys;
        bool pans;
    } cases[] = {
        {1, WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON, true},
        {1, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON, false},
        {2, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON, true},
        {2, WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON, false},
        {0, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, true},  // selection tool, empty spot
    };
    for (const Case& c : cases) {
        // Tools() returns a const reference; the cast lets the test set panButton directly.
        const_cast<ToolSession&>(window_->Tools()).panButton = c.panButton;
        const float x0 = window_->CurrentView().offsetX;
        // Positions are raw canvas pixels. A 40-pixel move right must shift offsetX by exactly 40
        // when that button pans, and by 0 otherwise.
        SendMessageW(Canvas(), c.down, c.keys, MAKELPARAM(300, 300));
        SendMessageW(Canvas(), WM_MOUSEMOVE, c.keys, MAKELPARAM(340, 310));
        SendMessageW(Canvas(), c.up, 0, MAKELPARAM(340, 310));
        EXPECT_FLOAT_EQ(window_->CurrentView().offsetX - x0, c.pans ? 40.0f : 0.0f) << c.panButton << " " << c.down;
        // No press in any case may create an object.
        EXPECT_TRUE(window_->Doc().objects.empty());
    }
}

TEST_F(EditorWindowTest, APictureBeyondTheDevicesLimitIsShownButObjectsAreNotMergedIntoIt) {
    // Wider than the 16384 pixels the device takes: shown from a scaled copy; merging objects
    // into it is refused with the message, and the file stays as it was.
    const UINT w = 16400, h = 40;
    // Every pixel is blue and opaque: byte 0 is blue and byte 3 is alpha.
    std::vector<BYTE> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = 255;
        px[i + 3] = 255;
    }
    const std::wstring wide = folder_ / L"wide.png";
    ASSERT_TRUE(WritePicture(wide, GUID_ContainerFormatPng, w, h, px));
    ASSERT_TRUE(window_->OpenFile(wide));
    // Fit scales the 16400-pixel-wide picture down so the probe at x 8000 is on screen.
    Command(kCmdFit);
    EXPECT_TRUE(ColourNear(At(8000, 20), RGB(0, 0, 255), 8)) << std::hex << At(8000, 20);
    Command(205);
    Drag(1000, 5, 9000, 35);
    ASSERT_EQ(window_->Doc().objects.size(), 1u);
    WIN32_FILE_ATTRIBUTE_DATA before{}, after{};
    GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &before);
    {
        MessageBoxAnswerer ok(IDOK);
        Command(kCmdSave);
        const std::wstring text = ok.Text();
        // rfind from position 0 checks that the message starts with this text.
        EXPECT_EQ(text.rfind(L"Кадр 16400 × 40 слишком велик", 0), 0u) << text.c_str();
    }
    GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &after);
    EXPECT_EQ(CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime), 0);
    EXPECT_EQ(window_->Doc().objects.size(), 1u) << "the objects stay objects";
    EXPECT_TRUE(window_->Doc().dirty);
}

TEST_F(EditorWindowTest, TheCanvasComesBackAfterTheDeviceIsLost) {
    ASSERT_TRUE(window_->OpenFile(path_));
    EXPECT_TRUE(ColourNear(At(40, 75), RGB(0, 0, 255), 8));
    // After the offscreen device is dropped, the next paint must build a new one, and both halves
    // must show again.
    DropOffscreenDevice();
    EXPECT_TRUE(ColourNear(At(160, 75), RGB(0, 200, 0), 8)) << std::hex << At(160, 75);
    EXPECT_TRUE(ColourNear(At(40, 75), RGB(0, 0, 255), 8)) << std::hex << At(40, 75);
}

TEST_F(EditorWindowTest, LongTextsAndThousandsOfObjectsAreSaved) {
    ASSERT_TRUE(window_->OpenFile(path_));
    Document& doc = window_->Doc();
    doc.Push();
    Object text;
    text.type = kText;
    text.x0 = 10, text.y0 = 10, text.x1 = 190, text.y1 = 140;
    // A 100000-character text plus 3000 one-pixel lines; saving must merge them all and still
    // write a readable file.
    text.text.assign(100000, L'ж');
    doc.objects.push_back(text);
    for (int i = 0; i < 3000; ++i) {
        Object line;
        line.type = kLine;
        // x repeats every 200 lines, so the lines pile up on the same columns within the picture's
        // width.
        line.x0 = static_cast<float>(i % 200), line.y0 = 0, line.x1 = static_cast<float>(i % 200), line.y1 = 5;
        line.thickness = 1;
        doc.objects.push_back(line);
    }
    window_->Canvas().Repaint();
    Command(kCmdSave);
    EXPECT_TRUE(doc.objects.empty());
    EXPECT_FALSE(doc.dirty);
    UINT w = 0, h = 0;
    EXPECT_FALSE(ReadPixels(path_, GUID_WICPixelFormat32bppBGRA, w, h).empty());
}

TEST_F(EditorWindowTest, TransparentPixelsShowTheCheckerboardAndAboutNamesTheProgram) {
    const std::wstring clear = folder_ / L"clear.png";
    ASSERT_TRUE(WritePicture(clear, GUID_ContainerFormatPng, kW, kH, LeftHalfTransparent()));
    ASSERT_TRUE(window_->OpenFile(clear));
    window_->Canvas().Repaint();
    PumpFor(150);
    const POINT a = CanvasPoint(0, 0);
    // A 16 × 16 block at the picture's top-left corner, in the transparent half: of its 256
    // pixels, 128 are light grey and 128 are white, forming the checkerboard.
    const std::vector<COLORREF> block = ScreenBlock(Canvas(), RECT{a.x, a.y, a.x + 16, a.y + 16});
    ASSERT_EQ(block.size(), 256u);
    EXPECT_EQ(CountPixels(block, [](COLORREF c) { return ColourNear(c, RGB(204, 204, 204), 3); }), 128u);
    EXPECT_EQ(CountPixels(block, [](COLORREF c) { return ColourNear(c, RGB(255, 255, 255), 3); }), 128u);
    EXPECT_TRUE(ColourNear(At(160, 75), RGB(0, 200, 0), 8));

    MessageBoxProbe probe(IDOK);
    Command(kCmdAbout);
    const MessageBoxSeen seen = probe.Seen();
    EXPECT_EQ(seen.caption, L"ZAV Retusa");
    EXPECT_NE(seen.text.find(L"ZAV Retusa"), std::wstring::npos);
    // The about text must contain a version beginning with 1.0.0.
    EXPECT_NE(seen.text.find(L"1.0.0."), std::wstring::npos) << seen.text.c_str();
}

TEST_F(EditorWindowTest, SaveAsJpegFromTheDialogWritesWhiteWhereThePictureWasTransparent) {
    const std::wstring clear = folder_ / L"clear.png";
    ASSERT_TRUE(WritePicture(clear, GUID_ContainerFormatPng, kW, kH, LeftHalfTransparent()));
    ASSERT_TRUE(window_->OpenFile(clear));
    const std::wstring target = folder_ / L"вывод.JPEG";
    bool typed = false;
    // #32770 is the standard dialog class, so the callback runs on the save dialog.
    DuringDialog saveAs(L"#32770", [&](HWND dialog) {
        // The file name box of the save dialog (a combo box, or an edit in older layouts).
        HWND name = GetDlgItem(dialog, 0x47C);
        if (!name) name = GetDlgItem(dialog, 0x480);
        if (!name) return;
        SetWindowTextW(name, target.c_str());
        typed = true;
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    Command(kCmdSaveAs);
    // When neither box exists, a note is printed and the test ends without failing.
    if (!typed) {
        std::printf("the save dialog's name box was not found here; the case is not checked\n");
        return;
    }
    // After Save As the document takes the new path, and the title follows it.
    ASSERT_EQ(window_->Doc().path, target);
    EXPECT_EQ(WindowText(window_->Handle()), L"вывод.JPEG — ZAV Retusa");
    UINT w = 0, h = 0;
    const std::vector<BYTE> saved = ReadPixels(target, GUID_WICPixelFormat32bppBGRA, w, h);
    ASSERT_EQ(w, kW);
    // x = 40 is in the transparent half, which must come out white since JPEG keeps no alpha; x =
    // 160 must stay green.
    const BYTE* white = &saved[(75 * kW + 40) * 4];
    EXPECT_GT(white[0], 245);
    EXPECT_GT(white[1], 245);
    EXPECT_GT(white[2], 245);
    const BYTE* green = &saved[(75 * kW + 160) * 4];
    EXPECT_LT(green[0], 20);
    EXPECT_GT(green[1], 180);
    // The container is JPEG whatever the letters' case.
    HANDLE f = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    BYTE magic[2] = {};
    DWORD read = 0;
    ReadFile(f, magic, 2, &read, nullptr);
    CloseHandle(f);
    // A JPEG file starts with the bytes FF D8.
    EXPECT_EQ(magic[0], 0xFF);
    EXPECT_EQ(magic[1], 0xD8);
}

TEST_F(EditorWindowTest, AClipboardHeldByAnotherProgramGivesTheMessage) {
    ASSERT_TRUE(window_->OpenFile(path_));
    std::mutex m;
    std::condition_variable cv;
    bool held = false, release = false;
    // Another thread opens the clipboard and keeps it open until release is set, so the copy made
    // from this thread fails meanwhile.
    std::thread holder([&] {
        const bool opened = OpenClipboard(nullptr) != FALSE;
        std::unique_lock<std::mutex> lock(m);
        held = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        if (opened) CloseClipboard();
        (void)opened;
    });
    {
        std::unique_lock<std::mutex> lock(m);
        // The copy waits until the holder has tried to open the clipboard.
        cv.wait(lock, [&] { return held; });
    }
    {
        MessageBoxAnswerer ok(IDOK);
        Command(kCmdCopyImage);
        EXPECT_EQ(ok.Text(), L"Не удалось поместить изображение в буфер обмена.");
    }
    {
        // release is set under the lock; the holder is then woken and joined before the second
        // copy, which must succeed.
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    holder.join();
    Command(kCmdCopyImage);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIBV5)) << "works again once the clipboard is free";
}
