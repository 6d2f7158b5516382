// Real dialogs built with the shared helpers: what the screen shows of their buttons and texts,
// where they are placed, and how their modal loop treats the owner and the quit message.
#include "common/dialogs.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/window_driver.h"

namespace {

// This class name is registered once for all test dialogs and reused by every creation.
constexpr wchar_t kDialogClass[] = L"ZAVGlimraTestDialog";
constexpr UINT kRunAction = WM_APP + 1;  // runs the state's action once, inside the modal loop
constexpr UINT kPing = WM_APP + 2;       // counts on the state, answers the state's number

// Everything one test dialog works on; reached only through the creation parameter.
struct TestDialog {
    // Returned by kPing, so each window's answer shows which state object it reached.
    int number = 0;
    std::wstring title;
    DialogFonts fonts;
    // The brush HandleDialogColors answers with. By default it is the system face brush, which is
    // not deleted.
    HBRUSH background = GetSysColorBrush(COLOR_BTNFACE);
    // The control id whose text HandleDialogColors colours grey.
    int hintId = 0;
    bool done = false;
    // When false, WM_DESTROY leaves done unset. This lets a test check that RunModal also ends
    // when the window has merely gone.
    bool destroySetsDone = true;
    // Set on WM_CREATE, so actions and pings can address the window through the state.
    HWND hwnd = nullptr;
    // creates, destroys and pings are counted per state, so a test can prove that each message
    // reached only its own dialog's state.
    int creates = 0;
    int destroys = 0;
    int pings = 0;
    // Run at most once per kRunAction. It may capture the test's locals by reference.
    std::function<void(TestDialog&)> action;
};

// Finds the TestDialog passed as the creation parameter. Messages that arrive before any state is
// attached go straight to DefWindowProcW. Colour requests are answered by HandleDialogColors
// before the switch sees them.
LRESULT CALLBACK TestDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    TestDialog* state = DialogStateOf<TestDialog>(hwnd, message, lParam);
    if (!state) return DefWindowProcW(hwnd, message, wParam, lParam);
    LRESULT result = 0;
    if (HandleDialogColors(message, wParam, lParam, state->background, state->hintId, &result)) return result;
    switch (message) {
    case WM_CREATE:
        state->hwnd = hwnd;
        ++state->creates;
        SetWindowTextW(hwnd, state->title.c_str());
        return 0;
    case kRunAction:
        if (state->action) {
            // The action is moved out and the field cleared before the call. An action can then
            // install a follow-up action, as the keyboard test does, without it being wiped or run
            // twice.
            auto action = std::move(state->action);
            state->action = nullptr;
            action(*state);
        }
        return 0;
    case kPing:
        ++state->pings;
        return state->number;
    case WM_COMMAND:
        // Both the Cancel button and Escape, passed through the dialog message filter, arrive here
        // as IDCANCEL.
        if (LOWORD(wParam) == IDCANCEL) {
            state->done = true;
            DestroyWindow(hwnd);
        }
        return 0;
    case WM_CLOSE:
        state->done = true;
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        // Setting done here too means any destruction, not only close or cancel, ends RunModal's
        // wait.
        if (state->destroySetsDone) state->done = true;
        ++state->destroys;
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// Registers the class, which must also succeed when it already exists, and creates a zero-sized
// popup for CenterDialog to size later. &state is the creation parameter that DialogStateOf reads.
// EXPECT is used instead of ASSERT because the function returns a value.
HWND CreateTestDialog(TestDialog& state, HWND owner) {
    EXPECT_TRUE(RegisterDialogClass(kDialogClass, TestDialogProc));
    return CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME, kDialogClass, L"",
                           WS_POPUPWINDOW | WS_CAPTION | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, owner,
                           nullptr, GetModuleHandleW(nullptr), &state);
}

// Shows the dialog (without a modal loop) in front and lets it paint.
void ShowInFront(HWND dialog) {
    // Bringing the dialog to the foreground keeps other windows from covering the screen pixels
    // read later. The 150 ms pump lets the paint messages run.
    ShowWindow(dialog, SW_SHOW);
    SetForegroundWindow(dialog);
    UpdateWindow(dialog);
    PumpFor(150);
}

// GetWindowRect gives screen coordinates. Mapping its two corner points gives the position in the
// parent's client area, which is where the controls were placed.
RECT ChildRectInParent(HWND child) {
    RECT rc;
    GetWindowRect(child, &rc);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

// The weights 30, 59 and 11 sum to 100, so values range from 0 to 25500. They are only ever
// compared with each other.
int Luminance(COLORREF c) { return GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11; }

// The client area as the screen shows it, row by row (0x00BBGGRR), after a fresh paint.
std::vector<COLORREF> CaptureClient(HWND hwnd, int& width, int& height) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    width = rc.right;
    height = rc.bottom;
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    // A negative height makes the DIB top-down, so row 0 is the top row, matching
    // pixels[y*width+x].
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, dib);
    // Copying from the screen, not the window, captures exactly what is shown, including anything
    // that covers the window.
    BitBlt(mem, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    // GDI may batch the BitBlt, so it is flushed before the bits are read.
    GdiFlush();
    std::vector<COLORREF> pixels(static_cast<size_t>(width) * height);
    const auto* bgra = static_cast<const DWORD*>(bits);
    // A 32-bit DIB pixel read as a DWORD holds red in bits 16-23 and blue in bits 0-7, and RGB
    // reorders them into a COLORREF. If no bits were allocated, every pixel stays 0.
    for (size_t i = 0; bgra && i < pixels.size(); ++i)
        pixels[i] = RGB((bgra[i] >> 16) & 0xFF, (bgra[i] >> 8) & 0xFF, bgra[i] & 0xFF);
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// The darkest pixel the screen shows in the control from column fromX on (its text, on a light
// background).
COLORREF DarkestPixel(HWND control, int fromX = 0) {
    // The search starts from white, so an area with no darker pixel gives white.
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels = CaptureClient(control, width, height);
    COLORREF darkest = RGB(255, 255, 255);
    for (int y = 0; y < height; ++y)
        for (int x = fromX; x < width; ++x) {
            COLORREF c = pixels[static_cast<size_t>(y) * width + x];
            // The comparison is strict, so the first of several equally dark pixels is kept.
            if (Luminance(c) < Luminance(darkest)) darkest = c;
        }
    return darkest;
}

std::string Hex(COLORREF c) {
    char text[16];
    // Prints the raw COLORREF in hex, so channels read as BBGGRR.
    snprintf(text, sizeof(text), "0x%06lX", static_cast<unsigned long>(c));
    return text;
}

// ---------------------------------------------------------------------------------------------
// Class, fonts, headings

TEST(DialogClass, RegistersOnceWithArrowCursorNoBrushAndTheProgramIcon) {
    // Registering a second time must succeed as well, so every CreateTestDialog call can register
    // without checking first.
    ASSERT_TRUE(RegisterDialogClass(L"ZAVGlimraClassCheck", TestDialogProc));
    ASSERT_TRUE(RegisterDialogClass(L"ZAVGlimraClassCheck", TestDialogProc)) << "an existing class is fine";
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), L"ZAVGlimraClassCheck", &wc));
    EXPECT_EQ(wc.hCursor, LoadCursorW(nullptr, IDC_ARROW));
    // No class brush is set, so the background comes only from the brush that HandleDialogColors
    // answers with.
    EXPECT_EQ(wc.hbrBackground, nullptr);
    EXPECT_NE(wc.hIcon, nullptr);
    EXPECT_EQ(wc.lpfnWndProc, TestDialogProc);
}

// A handle that is not a font makes GetObjectW return less than the full LOGFONTW size, and the
// check fails.
LOGFONTW FontOf(HFONT font) {
    LOGFONTW lf{};
    EXPECT_EQ(GetObjectW(font, sizeof(lf), &lf), static_cast<int>(sizeof(lf)));
    return lf;
}

TEST(DialogFonts, AreTheMessageFontAndItsThreeVariants) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
    const LOGFONTW& message = metrics.lfMessageFont;

    DialogFonts fonts;
    ASSERT_TRUE(fonts.Valid());
    LOGFONTW normal = FontOf(fonts.normalFont);
    EXPECT_EQ(normal.lfHeight, message.lfHeight);
    EXPECT_STREQ(normal.lfFaceName, message.lfFaceName);
    LOGFONTW small = FontOf(fonts.smallFont);
    // Height is scaled by 0.92 and truncated toward zero. For example, -12 becomes -11.04 and then
    // -11.
    EXPECT_EQ(small.lfHeight, static_cast<LONG>(message.lfHeight * 0.92));
    EXPECT_NE(small.lfHeight, message.lfHeight) << "message font height " << message.lfHeight;
    EXPECT_STREQ(small.lfFaceName, message.lfFaceName);
    LOGFONTW heading = FontOf(fonts.headingFont);
    // 600 is the semibold weight. Only the weight changes, and the height stays the message
    // font's.
    EXPECT_EQ(heading.lfWeight, 600);
    EXPECT_EQ(heading.lfHeight, message.lfHeight);
    LOGFONTW mono = FontOf(fonts.monospaceFont);
    EXPECT_STREQ(mono.lfFaceName, L"Consolas");
    EXPECT_EQ(mono.lfHeight, message.lfHeight);
}

TEST(DialogFonts, AreDeletedTogetherAndLeaveNoGdiObjects) {
    // The handles are kept past the scope, so the test can check after destruction that each one
    // was deleted.
    HFONT handles[4];
    {
        DialogFonts fonts;
        ASSERT_TRUE(fonts.Valid());
        HFONT all[4] = {fonts.normalFont, fonts.smallFont, fonts.headingFont, fonts.monospaceFont};
        for (int i = 0; i < 4; ++i) {
            handles[i] = all[i];
            EXPECT_EQ(GetObjectType(all[i]), static_cast<DWORD>(OBJ_FONT));
        }
    }
    // GetObjectType returns 0 for a handle that no longer refers to a GDI object.
    for (HFONT font : handles) EXPECT_EQ(GetObjectType(font), 0u) << "a font outlived its DialogFonts";

    DWORD before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    // A count of 0 means this runtime reports no GDI objects, so the leak loop would prove
    // nothing.
    if (before == 0) {
        printf("[   NOTE   ] GetGuiResources counts no GDI objects under this runtime; the handle checks above stand in\n");
        return;
    }
    // Each of 50 DialogFonts is deleted early and again by its destructor. A leak of even one
    // object per round would move the count.
    for (int i = 0; i < 50; ++i) {
        DialogFonts fonts;
        DeleteDialogFonts(fonts);  // deleting early and again at scope end is safe
    }
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), before);
}

TEST(SectionHeading, IsATextAndAnEtchedLineAndReturnsWhereTheGroupStarts) {
    TestDialog state;
    HWND dialog = CreateTestDialog(state, nullptr);
    ASSERT_NE(dialog, nullptr);
    CenterDialog(dialog, nullptr, 400, 200);
    // Worked return value: the label is at 30 and 20 high, ending at 50. The line is at 52 and 2
    // high, ending at 54. The group starts 4 below it, at 58.
    EXPECT_EQ(AddSectionHeading(dialog, L"Параметры", 12, 30, 300, state.fonts.headingFont), 58);

    // The label and the line are found by creation order: the label is the first child and the
    // line the next.
    HWND label = GetWindow(dialog, GW_CHILD);
    ASSERT_NE(label, nullptr);
    HWND line = GetWindow(label, GW_HWNDNEXT);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(WindowText(label), L"Параметры");
    RECT labelRect = ChildRectInParent(label);
    EXPECT_EQ(labelRect.left, 12);
    EXPECT_EQ(labelRect.top, 30);
    EXPECT_EQ(labelRect.right - labelRect.left, 300);
    EXPECT_EQ(labelRect.bottom - labelRect.top, 20);
    EXPECT_TRUE(GetWindowLongPtrW(label, GWL_STYLE) & SS_CENTERIMAGE) << "vertically centred";
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)), state.fonts.headingFont);
    RECT lineRect = ChildRectInParent(line);
    EXPECT_EQ(lineRect.left, 12);
    EXPECT_EQ(lineRect.top, 52);
    EXPECT_EQ(lineRect.right - lineRect.left, 300);
    EXPECT_EQ(lineRect.bottom - lineRect.top, 2);
    EXPECT_EQ(GetWindowLongPtrW(line, GWL_STYLE) & SS_TYPEMASK, SS_ETCHEDHORZ);

    ShowInFront(dialog);
    // The etched line shows two tones on the screen, both unlike the background.
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    // Rows 52 and 53 are the two rows of the etched line, read at column 100 inside its 300-pixel
    // width.
    COLORREF upper = ScreenPixel(dialog, 100, 52);
    COLORREF lower = ScreenPixel(dialog, 100, 53);
    // This passes if either row differs from the face colour, since the two tones may vary with
    // theme.
    EXPECT_FALSE(upper == face && lower == face) << Hex(upper) << " " << Hex(lower);
    DestroyWindow(dialog);
    // destroySetsDone defaults to true, so destroying the window outside any loop still marks the
    // state done.
    EXPECT_TRUE(state.done);
}

// ---------------------------------------------------------------------------------------------
// Colours of texts and of the background

TEST(DialogColors, BackgroundIsTheBrushAndOnlyTheHintTextIsGrey) {
    // Two statics and two check boxes. hintId picks which one of them should draw grey.
    constexpr int kHint = 301;
    constexpr int kOther = 302;
    constexpr int kHintCheck = 303;
    constexpr int kOtherCheck = 304;
    TestDialog state;
    // The light green brush differs from the system face, so seeing it proves the dialog's own
    // brush is used.
    HBRUSH green = CreateSolidBrush(RGB(0xC8, 0xE6, 0xC9));
    state.background = green;
    state.hintId = kHint;
    HWND dialog = CreateTestDialog(state, nullptr);
    ASSERT_NE(dialog, nullptr);
    CenterDialog(dialog, nullptr, 420, 220);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    auto makeStatic = [&](int id, int y) {
        HWND h = CreateWindowExW(0, L"STATIC", L"ЖЖЖ ШШШ", WS_CHILD | WS_VISIBLE | SS_LEFT, 10, y, 200, 30, dialog,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        // The heading font's heavier strokes give DarkestPixel more text pixels to find.
        SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(state.fonts.headingFont), FALSE);
        return h;
    };
    auto makeCheck = [&](int id, int y) {
        HWND h = CreateWindowExW(0, L"BUTTON", L"ЖЖЖ ШШШ", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 10, y, 200, 30,
                                 dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        // The assertion below checks that PrepareDialogCheck passed the font on to the check box.
        PrepareDialogCheck(h, state.fonts.headingFont);
        return h;
    };
    HWND hint = makeStatic(kHint, 10);
    HWND other = makeStatic(kOther, 50);
    HWND hintCheck = makeCheck(kHintCheck, 90);
    HWND otherCheck = makeCheck(kOtherCheck, 130);
    ASSERT_EQ(reinterpret_cast<HFONT>(SendMessageW(hintCheck, WM_GETFONT, 0, 0)), state.fonts.headingFont);

    // What the colour requests answer, asked as the controls ask.
    HDC dc = CreateCompatibleDC(nullptr);
    // Sends WM_CTLCOLORSTATIC as a static control would. The DC is seeded with an odd text colour
    // and OPAQUE mode, so every change the handler makes shows.
    for (HWND control : {hint, other}) {
        SetTextColor(dc, RGB(1, 2, 3));
        SetBkMode(dc, OPAQUE);
        LRESULT brush = SendMessageW(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                     reinterpret_cast<LPARAM>(control));
        EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), green);
        EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
        // Only the control whose id equals hintId gets COLOR_GRAYTEXT, and every other one gets
        // COLOR_WINDOWTEXT.
        EXPECT_EQ(GetTextColor(dc), GetSysColor(control == hint ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    }
    // Buttons ask with WM_CTLCOLORBTN and must get the same brush.
    LRESULT brush = SendMessageW(dialog, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(other));
    EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), green);
    DeleteDC(dc);

    // Printing the client (as a parent draws a child's background) fills it with the brush too.
    {
        HDC screen = GetDC(nullptr);
        HDC mem = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 420, 220);
        HGDIOBJ old = SelectObject(mem, bitmap);
        RECT all{0, 0, 420, 220};
        // The bitmap is filled black first, so a pixel the print leaves untouched would show.
        FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        SendMessageW(dialog, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT);
        // The point (400,200) lies near the bottom-right of the 420×220 client, clear of every
        // control.
        EXPECT_TRUE(ColourNear(GetPixel(mem, 400, 200), RGB(0xC8, 0xE6, 0xC9), 2)) << Hex(GetPixel(mem, 400, 200));
        SelectObject(mem, old);
        DeleteObject(bitmap);
        DeleteDC(mem);
        ReleaseDC(nullptr, screen);
    }

    // What the screen shows: the brush around the controls, grey only for the hint.
    state.hintId = kHint;
    ShowInFront(dialog);
    EXPECT_TRUE(ColourNear(ScreenPixel(dialog, 400, 200), RGB(0xC8, 0xE6, 0xC9), 2))
        << Hex(ScreenPixel(dialog, 400, 200));
    COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    COLORREF black = GetSysColor(COLOR_WINDOWTEXT);
    // If grey and window text are this close, the grey-versus-black checks below could not tell
    // them apart, so the test stops here.
    ASSERT_FALSE(ColourNear(grey, black, 40)) << "the runtime's grey text is too close to its window text";
    EXPECT_TRUE(ColourNear(DarkestPixel(hint), grey, 30)) << Hex(DarkestPixel(hint)) << " grey " << Hex(grey);
    EXPECT_TRUE(ColourNear(DarkestPixel(other), black, 30)) << Hex(DarkestPixel(other));
    // The point (195,15) is near the right edge of the 200-wide static. Seeing the brush there
    // shows the text background is drawn transparent.
    EXPECT_TRUE(ColourNear(ScreenPixel(other, 195, 15), RGB(0xC8, 0xE6, 0xC9), 2))
        << "transparent text background: " << Hex(ScreenPixel(other, 195, 15));

    // A check box follows the same rule once its theme is gone (the box itself is drawn dark,
    // so read the text part only).
    state.hintId = kHintCheck;
    // Redraws every child with RDW_UPDATENOW, so the check boxes repaint with the new hintId
    // before the capture.
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    ShowInFront(dialog);
    // Starting at column 40 skips the check box square on the left, which is drawn dark.
    auto textDarkest = [&](HWND check) { return DarkestPixel(check, 40); };
    EXPECT_TRUE(ColourNear(textDarkest(hintCheck), grey, 30)) << Hex(textDarkest(hintCheck));
    EXPECT_TRUE(ColourNear(textDarkest(otherCheck), black, 30)) << Hex(textDarkest(otherCheck));
    DestroyWindow(dialog);
    // The brush is deleted only after the dialog is gone, since the dialog answered with it while
    // painting.
    DeleteObject(green);
}

// ---------------------------------------------------------------------------------------------
// Self-drawn buttons on the screen

struct ButtonCase {
    const char* name;
    bool isDefault;
    bool hover;
    bool pressed;
    bool enabled;
};

// Each row is applied in turn to whichever button its isDefault chooses.
const ButtonCase kButtonCases[] = {
    {"default at rest", true, false, false, true},
    {"default hovered", true, true, false, true},
    {"default pressed", true, false, true, true},
    {"default pressed and hovered", true, true, true, true},
    {"default disabled", true, false, false, false},
    {"other at rest", false, false, false, true},
    {"other hovered", false, true, false, true},
    {"other pressed", false, false, true, true},
    {"other disabled", false, false, false, false},
};

// The colours the screen must show, worked out here from the system highlight on their own.
DialogButtonColors ExpectedButtonColors(const ButtonCase& c, COLORREF highlight) {
    // Works out the colours separately from the shared function. Disabled overrides everything.
    // Non-default buttons take fixed greys: pressed wins the fill, and hover alone picks the
    // border. Default buttons start from the highlight, scaled by 0.8 when pressed or raised by 18
    // (clamped at 255) when hovered, with a matching border and white text.
    if (!c.enabled) return {0xF4F4F4, 0xDCDCDC, GetSysColor(COLOR_GRAYTEXT)};
    if (!c.isDefault) {
        return {static_cast<COLORREF>(c.pressed ? 0xE2E2E2 : c.hover ? 0xF5F5F5 : 0xFCFCFC),
                static_cast<COLORREF>(c.hover ? 0xA0A0A0 : 0xC4C4C4), GetSysColor(COLOR_BTNTEXT)};
    }
    int r = GetRValue(highlight);
    int g = GetGValue(highlight);
    int b = GetBValue(highlight);
    COLORREF fill = highlight;
    if (c.pressed) {
        fill = RGB(static_cast<int>(r * 0.8), static_cast<int>(g * 0.8), static_cast<int>(b * 0.8));
    } else if (c.hover) {
        fill = RGB(std::min(r + 18, 255), std::min(g + 18, 255), std::min(b + 18, 255));
    }
    return {fill, fill, RGB(255, 255, 255)};
}

TEST(DialogButton, ScreenShowsTheColorsOfEachState) {
    TestDialog state;
    HWND dialog = CreateTestDialog(state, nullptr);
    ASSERT_NE(dialog, nullptr);
    CenterDialog(dialog, nullptr, 360, 120);
    // Only the IDOK button is created as the default button.
    HWND defaultButton = CreateDialogButton(dialog, L"Да", 20, 40, 140, 32, IDOK, state.fonts.normalFont, true);
    HWND otherButton = CreateDialogButton(dialog, L"Нет", 200, 40, 140, 32, IDCANCEL, state.fonts.normalFont, false);
    ASSERT_NE(defaultButton, nullptr);
    ASSERT_NE(otherButton, nullptr);
    EXPECT_TRUE(GetWindowLongPtrW(defaultButton, GWL_STYLE) & WS_TABSTOP);
    EXPECT_EQ(GetWindowLongPtrW(defaultButton, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    EXPECT_EQ(GetDlgCtrlID(defaultButton), IDOK);
    EXPECT_EQ(WindowText(otherButton), L"Нет");
    ShowInFront(dialog);

    // Read once before the loop, so every case is judged against the same highlight.
    DialogButtonSystemColors system = CurrentDialogButtonSystemColors();
    printf("[   INFO   ] highlight %s, button face %s\n", Hex(system.highlight).c_str(),
           Hex(GetSysColor(COLOR_BTNFACE)).c_str());
    POINT away{2, 2};
    for (const ButtonCase& c : kButtonCases) {
        HWND button = c.isDefault ? defaultButton : otherButton;
        EnableWindow(button, c.enabled);
        // BM_SETSTATE takes the pressed flag in wParam.
        SendMessageW(button, BM_SETSTATE, c.pressed, 0);
        // The real cursor goes there first (its own mouse messages arrive meanwhile), then the
        // button hears of it.
        POINT centre{70, 16};
        // The point (70,16) is the centre of the 140×32 button in its client coordinates,
        // converted to the screen.
        ClientToScreen(button, &centre);
        POINT cursor = c.hover ? centre : away;
        // The cursor really moves, so the mouse messages the move generates agree with the state
        // sent below. The away point (2,2) is near the screen's top-left corner.
        SetCursorPos(cursor.x, cursor.y);
        PumpFor(100);
        if (c.hover) {
            // The button's own hover handling is then told directly, so the state does not hang on
            // mouse-tracking timing.
            SendMessageW(button, WM_MOUSEMOVE, 0, MAKELPARAM(70, 16));
        } else {
            SendMessageW(button, WM_MOUSELEAVE, 0, 0);
        }
        PumpFor(120);
        DialogButtonColors expected = ExpectedButtonColors(c, system.highlight);
        // Inside the body, left of the centred text.
        COLORREF fill = ScreenPixel(button, 10, 16);
        EXPECT_TRUE(ColourNear(fill, expected.fill, 2))
            << c.name << ": fill " << Hex(fill) << ", expected " << Hex(expected.fill);
        // The top edge is the border stroke, blended with the button face by its antialiasing.
        COLORREF edge = ScreenPixel(button, 70, 0);
        COLORREF face = GetSysColor(COLOR_BTNFACE);
        // The expected edge is 3 parts border to 1 part face. For example, a border channel of
        // 0xC4 over a face channel of 0xF0 gives (588+240)/4 = 207 (0xCF).
        COLORREF blend = RGB((GetRValue(expected.border) * 3 + GetRValue(face)) / 4,
                             (GetGValue(expected.border) * 3 + GetGValue(face)) / 4,
                             (GetBValue(expected.border) * 3 + GetBValue(face)) / 4);
        // The edge may be either the blend or nearly pure border, depending on how the
        // antialiasing falls on row 0.
        EXPECT_TRUE(ColourNear(edge, blend, 12) || ColourNear(edge, expected.border, 6))
            << c.name << ": edge " << Hex(edge) << ", border " << Hex(expected.border);
        // The corner pixel lies outside the rounded body: the button face shows there.
        EXPECT_TRUE(ColourNear(ScreenPixel(button, 0, 0), face, 16))
            << c.name << ": corner " << Hex(ScreenPixel(button, 0, 0));

        // Resetting pressed and enabled makes the next case start from a button at rest.
        SendMessageW(button, BM_SETSTATE, FALSE, 0);
        EnableWindow(button, TRUE);
    }
    // Leaving the cursor away keeps later tests from starting with a hovered button.
    SetCursorPos(away.x, away.y);
    DestroyWindow(dialog);
}

// The system highlight set to a known colour for one test, and put back afterwards.
class HighlightColor {
public:
    // The current highlight is saved in the initialiser list before SetSysColors changes it for
    // the session. set_ records whether the change was accepted.
    explicit HighlightColor(COLORREF color) : saved_(GetSysColor(COLOR_HIGHLIGHT)) {
        INT element = COLOR_HIGHLIGHT;
        set_ = SetSysColors(1, &element, &color) != FALSE;
    }
    ~HighlightColor() {
        INT element = COLOR_HIGHLIGHT;
        // The old colour is put back only if the change was made.
        if (set_) SetSysColors(1, &element, &saved_);
    }
    bool Set() const { return set_; }

private:
    COLORREF saved_;
    bool set_ = false;
};

TEST(DialogButton, TheDefaultButtonOnAStandardHighlightShowsTheKnownColors) {
    HighlightColor highlight(0x00D77800);
    // Skips the test when the change is refused or does not show in GetSysColor.
    if (!highlight.Set() || GetSysColor(COLOR_HIGHLIGHT) != 0x00D77800)
        GTEST_SKIP() << "the system highlight colour cannot be changed here";
    TestDialog state;
    HWND dialog = CreateTestDialog(state, nullptr);
    ASSERT_NE(dialog, nullptr);
    CenterDialog(dialog, nullptr, 200, 80);
    HWND button = CreateDialogButton(dialog, L"Да", 20, 20, 160, 32, IDOK, state.fonts.normalFont, true);
    ShowInFront(dialog);

    struct Step {
        const char* name;
        bool hover;
        bool pressed;
        COLORREF fill;
    };
    // These are the same values the plain colour test works out from 0x00D77800: hover adds 18 per
    // channel and pressed scales by 0.8, winning over hover.
    const Step steps[] = {
        {"at rest", false, false, 0x00D77800},
        {"hovered", true, false, 0x00E98A12},
        {"pressed", false, true, 0x00AC6000},
        {"pressed and hovered", true, true, 0x00AC6000},
    };
    POINT centre{80, 16};
    ClientToScreen(button, &centre);
    for (const Step& step : steps) {
        SetCursorPos(step.hover ? centre.x : 2, step.hover ? centre.y : 2);
        PumpFor(100);
        // WM_MOUSELEAVE gets the same lParam as WM_MOUSEMOVE here.
        SendMessageW(button, step.hover ? WM_MOUSEMOVE : WM_MOUSELEAVE, 0, MAKELPARAM(80, 16));
        SendMessageW(button, BM_SETSTATE, step.pressed, 0);
        PumpFor(120);
        COLORREF fill = ScreenPixel(button, 10, 16);
        // A tolerance of 1, since the highlight is known exactly.
        EXPECT_TRUE(ColourNear(fill, step.fill, 1)) << step.name << ": " << Hex(fill) << ", expected " << Hex(step.fill);
    }
    SetCursorPos(2, 2);
    DestroyWindow(dialog);
}

TEST(DialogButton, TextIsDrawnInTheStateTextColorAndMovesDownWhenPressed) {
    TestDialog state;
    HWND dialog = CreateTestDialog(state, nullptr);
    ASSERT_NE(dialog, nullptr);
    CenterDialog(dialog, nullptr, 200, 80);
    // The heading font's wide letters give plenty of white text pixels to find.
    HWND button = CreateDialogButton(dialog, L"ШШШШ", 20, 20, 160, 36, IDOK, state.fonts.headingFont, true);
    ASSERT_NE(button, nullptr);
    ShowInFront(dialog);

    // The lightest pixel of a default button is its white text; find the topmost text row.
    auto topTextRow = [&] {
        for (int y = 2; y < 34; ++y)
            for (int x = 40; x < 120; ++x)
                if (ColourNear(ScreenPixel(button, x, y), RGB(255, 255, 255), 40)) return y;
        return -1;
    };
    int restRow = topTextRow();
    ASSERT_GE(restRow, 0) << "no white text on the default button";
    SendMessageW(button, BM_SETSTATE, TRUE, 0);
    PumpFor(120);
    // Pressed moves the text one pixel down.
    EXPECT_EQ(topTextRow(), restRow + 1);
    SendMessageW(button, BM_SETSTATE, FALSE, 0);
    PumpFor(120);
    // Releasing the button puts the text back on its resting row.
    EXPECT_EQ(topTextRow(), restRow);
    DestroyWindow(dialog);
}

TEST(DialogButton, AButtonCreatedDirectlyGetsTheSameLookAndOneStateRecord) {
    TestDialog state;
    HWND dialog = CreateTestDialog(state, nullptr);
    ASSERT_NE(dialog, nullptr);
    CenterDialog(dialog, nullptr, 200, 80);
    // The button is created directly as BS_OWNERDRAW, not through CreateDialogButton.
    HWND button = CreateWindowExW(0, L"BUTTON", L"Ок", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 20, 20, 140,
                                  32, dialog, reinterpret_cast<HMENU>(IDOK), GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(AttachDialogButton(button, false));
    ASSERT_TRUE(AttachDialogButton(button, true)) << "attaching again changes only the default flag";
    ShowInFront(dialog);
    // The expectation comes from the shared colour function with the current system colours, so
    // the screen must agree with that function.
    DialogButtonColors expected = DialogButtonColorsFor(DialogButtonState{false, false, true}, true,
                                                        CurrentDialogButtonSystemColors());
    COLORREF fill = ScreenPixel(button, 10, 16);
    EXPECT_TRUE(ColourNear(fill, expected.fill, 2)) << Hex(fill) << " expected " << Hex(expected.fill);
    DestroyWindow(dialog);
}

TEST(DialogButton, PaintingLeavesNoGdiObjectsBehind) {
    DWORD before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    // Without a GDI object count, the leak check cannot be made.
    if (before == 0) GTEST_SKIP() << "GetGuiResources counts no GDI objects under this runtime";
    {
        TestDialog state;
        HWND dialog = CreateTestDialog(state, nullptr);
        CenterDialog(dialog, nullptr, 200, 80);
        HWND button = CreateDialogButton(dialog, L"Ок", 20, 20, 140, 32, IDOK, state.fonts.normalFont, true);
        ShowInFront(dialog);
        PumpFor(50);  // the first paint creates the process's Direct2D factory and target
        // The baseline is taken after the first paint, so one-time creations are not counted as a
        // leak.
        DWORD warm = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
        for (int i = 0; i < 30; ++i) {
            // 30 repaints alternate the pressed state, and UpdateWindow paints each one at once.
            SendMessageW(button, BM_SETSTATE, i % 2, 0);
            UpdateWindow(button);
        }
        PumpFor(50);
        // Up to 2 objects of slack over the warm count are allowed.
        EXPECT_LE(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), warm + 2) << "painting leaks";
        DestroyWindow(dialog);
    }
    PumpFor(50);
}

// ---------------------------------------------------------------------------------------------
// Placement

TEST(CenterDialog, PlacesTheClientAreaOnTheOwnerOrTheDesktopNeverAboveTheScreen) {
    struct Case {
        const char* name;
        bool withOwner;
        RECT owner;  // left, top, width, height
        int clientWidth;
        int clientHeight;
    };
    const Case cases[] = {
        {"no owner: the desktop", false, {}, 320, 200},
        {"owner in the middle", true, {100, 300, 800, 600}, 240, 150},
        {"owner near the top, tall dialog", true, {200, 0, 500, 120}, 300, 460},
        {"minimised owner: the desktop", true, {300, 300, 400, 300}, 260, 180},
    };
    RECT desktop;
    GetWindowRect(GetDesktopWindow(), &desktop);
    for (const Case& c : cases) {
        // owner.right and owner.bottom carry the width and height here.
        HWND owner = c.withOwner ? CreateOwnerWindow(c.owner.left, c.owner.top, c.owner.right, c.owner.bottom) : nullptr;
        // The minimised case is recognised from the "minimised" prefix of its name.
        bool minimised = std::string(c.name).rfind("minimised", 0) == 0;
        if (minimised) {
            ShowWindow(owner, SW_MINIMIZE);
            PumpFor(100);
            ASSERT_TRUE(IsIconic(owner));
        }
        TestDialog state;
        HWND dialog = CreateTestDialog(state, owner);
        ASSERT_NE(dialog, nullptr);
        CenterDialog(dialog, owner, c.clientWidth, c.clientHeight);
        ShowInFront(dialog);

        RECT client;
        GetClientRect(dialog, &client);
        EXPECT_EQ(client.right, c.clientWidth) << c.name;
        EXPECT_EQ(client.bottom, c.clientHeight) << c.name;

        // The anchor is the desktop when there is no owner or the owner is minimised, and the
        // owner's window rectangle otherwise.
        RECT anchor = desktop;
        if (owner && !minimised) GetWindowRect(owner, &anchor);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof(monitor);
        // The monitor nearest the anchor supplies the work area top that the dialog must not start
        // above.
        GetMonitorInfoW(MonitorFromRect(&anchor, MONITOR_DEFAULTTONEAREST), &monitor);
        RECT window;
        GetWindowRect(dialog, &window);
        int width = window.right - window.left;
        int height = window.bottom - window.top;
        // Centred top of the whole window. In the tall-dialog case, (120 - about 460)/2 is
        // negative, so the window must start at the work area top.
        int centreY = anchor.top + (anchor.bottom - anchor.top - height) / 2;
        // Centres are compared within 1 pixel, since odd leftovers round.
        EXPECT_LE(std::abs((window.left + window.right) / 2 - (anchor.left + anchor.right) / 2), 1) << c.name;
        if (centreY >= monitor.rcWork.top) {
            EXPECT_LE(std::abs(window.top - centreY), 1) << c.name;
        } else {
            EXPECT_EQ(window.top, monitor.rcWork.top) << c.name << ": would start at " << centreY;
        }
        EXPECT_GE(window.top, monitor.rcMonitor.top) << c.name;
        EXPECT_GE(window.top, 0) << c.name;
        EXPECT_GE(window.left, desktop.left) << c.name;
        EXPECT_LE(window.left + width, desktop.right) << c.name;
        DestroyWindow(dialog);
        if (owner) DestroyWindow(owner);
    }
}

// ---------------------------------------------------------------------------------------------
// The modal loop and the dialog's state

TEST(RunModal, DisablesTheOwnerWhileRunningAndEnablesItAfterwards) {
    HWND owner = CreateOwnerWindow(100, 100, 600, 400);
    ASSERT_TRUE(IsWindowEnabled(owner));
    TestDialog state;
    HWND dialog = CreateTestDialog(state, owner);
    ASSERT_NE(dialog, nullptr);
    CenterDialog(dialog, owner, 300, 200);
    bool ownerEnabledInside = true;
    bool dialogVisibleInside = false;
    // Runs inside the modal loop, records whether the owner is enabled and the dialog visible,
    // then posts WM_CLOSE so that done ends the loop.
    state.action = [&](TestDialog& s) {
        ownerEnabledInside = IsWindowEnabled(owner) != FALSE;
        dialogVisibleInside = IsWindowVisible(s.hwnd) != FALSE;
        PostMessageW(s.hwnd, WM_CLOSE, 0, 0);
    };
    // Posted before RunModal, so the message waits in the queue until RunModal's loop dispatches
    // it.
    PostMessageW(dialog, kRunAction, 0, 0);
    // true means the loop ended because done was set.
    EXPECT_TRUE(RunModal(dialog, owner, state.done));
    EXPECT_FALSE(ownerEnabledInside);
    EXPECT_TRUE(dialogVisibleInside);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(state.destroys, 1);
    PumpFor(50);
    // After the loop, the owner must be active again.
    EXPECT_EQ(GetForegroundWindow(), owner) << "the owner comes back to the front";
    DestroyWindow(owner);
}

TEST(RunModal, ADialogGoneWithoutSettingTheFlagEndsTheLoop) {
    HWND owner = CreateOwnerWindow(100, 100, 600, 400);
    TestDialog state;
    // Destruction will not set done, so only the window's disappearance can end the loop.
    state.destroySetsDone = false;
    HWND dialog = CreateTestDialog(state, owner);
    ASSERT_NE(dialog, nullptr);
    CenterDialog(dialog, owner, 300, 200);
    state.action = [](TestDialog& s) { DestroyWindow(s.hwnd); };
    PostMessageW(dialog, kRunAction, 0, 0);
    // A dialog that forgets its flag must not leave the program waiting on a window that is gone.
    // Should the loop wait anyway, a quit message from a thread timer ends it so that this test
    // fails instead of hanging.
    PostMessageW(owner, WM_NULL, 0, 0);
    // The timer callback is a lambda without captures, so it can reach only statics.
    static bool rescued;
    rescued = false;
    // A thread timer with no window: its callback runs when the loop dispatches WM_TIMER.
    UINT_PTR rescue = SetTimer(nullptr, 0, 5000, [](HWND, UINT, UINT_PTR, DWORD) {
        rescued = true;
        PostQuitMessage(0);
    });
    // false means the loop ended without done being set.
    EXPECT_FALSE(RunModal(dialog, owner, state.done));
    KillTimer(nullptr, rescue);
    MSG quit;
    // Removes any WM_QUIT the rescue posted, so it cannot end a later test's message loop.
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    EXPECT_FALSE(rescued) << "the loop kept waiting after the dialog was gone";
    EXPECT_EQ(state.destroys, 1);
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

TEST(RunModal, KeysGoThroughTheDialogMessageFilter) {
    TestDialog state;
    HWND dialog = CreateTestDialog(state, nullptr);
    ASSERT_NE(dialog, nullptr);
    CenterDialog(dialog, nullptr, 300, 100);
    HWND ok = CreateDialogButton(dialog, L"ОК", 20, 50, 120, 30, IDOK, state.fonts.normalFont, true);
    HWND cancel = CreateDialogButton(dialog, L"Отмена", 160, 50, 120, 30, IDCANCEL, state.fonts.normalFont, false);
    // Tab moves between the buttons and Escape cancels only when the filter sees the keys.
    // Posted messages arrive in order: the Tab, then the step that looks at the focus and
    // presses Escape.
    HWND focusAfterTab = nullptr;
    // Focuses OK and posts Tab to it. It then installs a second action, which is allowed because
    // kRunAction cleared the field before the call, and posts kRunAction to run it after the Tab.
    state.action = [&](TestDialog& s) {
        SetFocus(ok);
        PostMessageW(ok, WM_KEYDOWN, VK_TAB, 0);
        s.action = [&](TestDialog&) {
            focusAfterTab = GetFocus();
            PostMessageW(focusAfterTab, WM_KEYDOWN, VK_ESCAPE, 0);
        };
        PostMessageW(s.hwnd, kRunAction, 0, 0);
    };
    // Statics again, for the capture-free timer callback.
    static HWND rescueDialog;
    static bool rescued;
    rescueDialog = dialog;
    rescued = false;
    UINT_PTR rescue = SetTimer(nullptr, 0, 5000, [](HWND, UINT, UINT_PTR, DWORD) {
        rescued = true;
        PostMessageW(rescueDialog, WM_CLOSE, 0, 0);
    });
    PostMessageW(dialog, kRunAction, 0, 0);
    // true only if Escape reached the dialog as IDCANCEL and set done.
    EXPECT_TRUE(RunModal(dialog, nullptr, state.done));
    KillTimer(nullptr, rescue);
    EXPECT_FALSE(rescued) << "Escape did not cancel the dialog";
    EXPECT_EQ(focusAfterTab, cancel) << "Tab did not move to the next button";
    EXPECT_FALSE(IsWindow(dialog));
}

TEST(RunModal, TheCancelButtonEndsTheLoop) {
    TestDialog state;
    HWND dialog = CreateTestDialog(state, nullptr);
    ASSERT_NE(dialog, nullptr);
    CenterDialog(dialog, nullptr, 300, 100);
    HWND cancel = CreateDialogButton(dialog, L"Отмена", 150, 50, 120, 30, IDCANCEL, state.fonts.normalFont, false);
    // The click is posted, so it runs inside RunModal. The button then sends WM_COMMAND with
    // IDCANCEL to the dialog.
    state.action = [&](TestDialog&) { PostMessageW(cancel, BM_CLICK, 0, 0); };
    PostMessageW(dialog, kRunAction, 0, 0);
    EXPECT_TRUE(RunModal(dialog, nullptr, state.done));
    EXPECT_FALSE(IsWindow(dialog));
}

TEST(RunModal, AQuitMessageEndsTheLoopAndReachesTheCallersLoopAgain) {
    HWND owner = CreateOwnerWindow(100, 100, 600, 400);
    TestDialog state;
    HWND dialog = CreateTestDialog(state, owner);
    ASSERT_NE(dialog, nullptr);
    CenterDialog(dialog, owner, 300, 200);
    // Posts quit code 7 from inside the loop.
    state.action = [](TestDialog&) { PostQuitMessage(7); };
    PostMessageW(dialog, kRunAction, 0, 0);
    // Should the loop miss the quit message, closing the dialog from a thread timer ends it so
    // that this test fails instead of hanging.
    static HWND rescueDialog;
    static bool rescued;
    rescueDialog = dialog;
    rescued = false;
    UINT_PTR rescue = SetTimer(nullptr, 0, 5000, [](HWND, UINT, UINT_PTR, DWORD) {
        rescued = true;
        PostMessageW(rescueDialog, WM_CLOSE, 0, 0);
    });
    // false because the quit message, not done, ended the loop. Even so, the dialog is destroyed
    // and the owner enabled, as checked below.
    EXPECT_FALSE(RunModal(dialog, owner, state.done)) << "the loop ended on the quit message, not on the dialog";
    KillTimer(nullptr, rescue);
    EXPECT_FALSE(rescued) << "the loop went on after the quit message";
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(IsWindow(dialog)) << "the dialog goes while its state is still alive";
    EXPECT_EQ(state.destroys, 1);
    EXPECT_TRUE(state.done);

    MSG msg{};
    // PM_NOREMOVE only looks: the quit message must still be queued for the caller's loop.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "the quit message was swallowed";
    // The caller's own loop now ends, with the program's exit code.
    BOOL got = TRUE;
    while ((got = GetMessageW(&msg, nullptr, 0, 0)) > 0) DispatchMessageW(&msg);
    // GetMessageW returns 0 on WM_QUIT, and wParam carries the code posted earlier.
    EXPECT_EQ(got, 0);
    EXPECT_EQ(msg.wParam, 7u);
    DestroyWindow(owner);
}

TEST(RunModal, TwoDialogsEachWorkOnTheirOwnState) {
    HWND owner = CreateOwnerWindow(100, 100, 700, 500);
    TestDialog first;
    first.number = 1;
    first.title = L"Первый";
    TestDialog second;
    second.number = 2;
    second.title = L"Второй";
    HWND firstDialog = CreateTestDialog(first, owner);
    ASSERT_NE(firstDialog, nullptr);
    CenterDialog(firstDialog, owner, 400, 300);

    bool firstEnabledDuringSecond = true;
    bool firstEnabledAfterSecond = false;
    bool secondFinished = false;
    first.action = [&](TestDialog& s) {
        // The second dialog's owner is the first dialog, so the nested RunModal disables the
        // first.
        HWND secondDialog = CreateTestDialog(second, s.hwnd);
        ASSERT_NE(secondDialog, nullptr);
        CenterDialog(secondDialog, s.hwnd, 200, 100);
        second.action = [&](TestDialog& inner) {
            firstEnabledDuringSecond = IsWindowEnabled(first.hwnd) != FALSE;
            // Each window answers from its own state.
            EXPECT_EQ(SendMessageW(inner.hwnd, kPing, 0, 0), 2);
            EXPECT_EQ(SendMessageW(first.hwnd, kPing, 0, 0), 1);
            EXPECT_EQ(SendMessageW(inner.hwnd, kPing, 0, 0), 2);
            PostMessageW(inner.hwnd, WM_CLOSE, 0, 0);
        };
        PostMessageW(secondDialog, kRunAction, 0, 0);
        // The nested loop runs inside the first dialog's action, inside the first RunModal.
        secondFinished = RunModal(secondDialog, s.hwnd, second.done);
        firstEnabledAfterSecond = IsWindowEnabled(s.hwnd) != FALSE;
        // The first dialog's done must still be false after the second one closes.
        EXPECT_FALSE(s.done) << "closing the second dialog left the first one running";
        PostMessageW(s.hwnd, WM_CLOSE, 0, 0);
    };
    PostMessageW(firstDialog, kRunAction, 0, 0);
    EXPECT_TRUE(RunModal(firstDialog, owner, first.done));

    EXPECT_TRUE(secondFinished);
    EXPECT_FALSE(firstEnabledDuringSecond);
    EXPECT_TRUE(firstEnabledAfterSecond);
    EXPECT_NE(first.hwnd, second.hwnd);
    EXPECT_EQ(first.creates, 1);
    EXPECT_EQ(second.creates, 1);
    EXPECT_EQ(first.destroys, 1);
    EXPECT_EQ(second.destroys, 1);
    // The ping counts work out as one for the first state and two for the second, proving each
    // message reached only its own state.
    EXPECT_EQ(first.pings, 1);
    EXPECT_EQ(second.pings, 2);
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

TEST(DialogState, IsForgottenWhenTheWindowIsGone) {
    TestDialog state;
    HWND dialog = CreateTestDialog(state, nullptr);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(state.hwnd, dialog);
    // WM_NULL with no creation data still finds the state that was attached at creation.
    EXPECT_EQ(DialogStateOf<TestDialog>(dialog, WM_NULL, 0), &state);
    EXPECT_EQ(WindowText(dialog), L"");
    DestroyWindow(dialog);
    EXPECT_EQ(state.destroys, 1);
    EXPECT_TRUE(state.done);
}

TEST(KeepDialogFocus, GivesTheFocusBackToTheControlThatHadItAndRemembersOnlyItsOwn) {
    auto make = [](const wchar_t* cls, HWND parent, DWORD style, int y) {
        return CreateWindowExW(0, cls, L"", style, 20, y, 200, 24, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    };
    // Two plain top-level windows: the first holds two edit controls, the other an edit control
    // outside it.
    HWND dialog = make(L"STATIC", nullptr, WS_OVERLAPPED | WS_VISIBLE, 100);
    HWND other = make(L"STATIC", nullptr, WS_OVERLAPPED | WS_VISIBLE, 400);
    ASSERT_TRUE(dialog && other);
    SetWindowPos(dialog, nullptr, 100, 100, 300, 200, SWP_NOZORDER);
    HWND first = make(L"EDIT", dialog, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10);
    HWND second = make(L"EDIT", dialog, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 50);
    HWND outside = make(L"EDIT", other, WS_CHILD | WS_VISIBLE, 10);

    HWND remembered = nullptr;
    SetFocus(second);
    // On deactivation the focused control is remembered, because it belongs to the dialog.
    KeepDialogFocus(dialog, MAKEWPARAM(WA_INACTIVE, 0), remembered);
    EXPECT_EQ(remembered, second);
    SetFocus(outside);
    // On activation the focus goes back to the remembered control.
    KeepDialogFocus(dialog, MAKEWPARAM(WA_ACTIVE, 0), remembered);
    EXPECT_EQ(GetFocus(), second) << "activated again, the dialog gives the focus back";

    remembered = first;
    SetFocus(outside);
    // Here the focus is in the other window, so the earlier remembered control is kept unchanged.
    KeepDialogFocus(dialog, MAKEWPARAM(WA_INACTIVE, 0), remembered);
    EXPECT_EQ(remembered, first) << "a control of another window is not remembered";
    DestroyWindow(dialog);
    DestroyWindow(other);
}

}  // namespace
