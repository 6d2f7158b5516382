// The main window as the user meets it: every section control with its number, text and range;
// typed numbers, trackbars, check boxes and colour buttons reaching the edit settings and
// showing back on screen.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <d2d1.h>
#include <dwrite.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <string>

#include "video-editor/window/control_ids.h"
#include "video-editor/window/editor_window.h"
#include "tests/support/video-editor/editor_window_fixture.h"
#include "video-editor/window/section_table.h"
#include "tests/support/test_paths.h"
#include "tests/support/window_driver.h"

using Microsoft::WRL::ComPtr;

namespace {

// Fills a 64-character buffer with the window's class name; the buffer starts empty, so a failed
// call yields an empty string and the comparison fails instead of reading garbage.
std::wstring ClassOf(HWND hwnd) {
    wchar_t name[64] = L"";
    GetClassNameW(hwnd, name, 64);
    return name;
}

// Each helper imitates the user by sending the notification the parent window gets, so the
// window's own handlers run without real keyboard or mouse input.
class EditorWindowTest : public EditorWindowFixture {
protected:
    // Only the text changes, so the settings get the value at once while the field keeps what was
    // typed until Leave is sent.
    void Type(int id, const wchar_t* text) { SetWindowTextW(C(id), text); }  // EN_CHANGE as when typing
    void Leave(int id) {
        // The parent gets EN_KILLFOCUS with the field's id and handle, the same pair focus loss
        // would send, which is when the window rewrites the field with its clamped value.
        SendMessageW(GetParent(C(id)), WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(C(id)));
    }
    void Click(int id) { Press(id); }
    // Scrolls the sections until the control lies wholly inside the visible part, then paints it.
    void ScrollIntoView(HWND control) {
        // The panel is the scrolling parent; both rectangles are in screen coordinates, so they
        // compare directly.
        HWND panel = C(kIdSectionsPanel);
        // At most 200 line steps, so a control that never fits wholly inside the panel ends the
        // loop instead of spinning forever.
        for (int i = 0; i < 200; ++i) {
            RECT visible, r;
            GetWindowRect(panel, &visible);
            GetWindowRect(control, &r);
            if (r.top >= visible.top && r.bottom <= visible.bottom) break;
            // A control above the visible part scrolls up, anything else down, one line per step.
            SendMessageW(panel, WM_VSCROLL, r.top < visible.top ? SB_LINEUP : SB_LINEDOWN, 0);
        }
        // The whole window and every child repaint at once, and the pump that follows lets pending
        // paints finish, because ScreenPixel reads the screen and not the control's state.
        RedrawWindow(window_->hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        PumpFor(100);
    }
    // Whether some pixel across the middle row of the control has the colour (the caption's letters).
    bool HasDarkPixel(HWND control, COLORREF colour) {
        RECT rc;
        GetClientRect(control, &rc);
        // The outer two pixels on each side are skipped, where the frame is drawn; the tolerance
        // of 40 lets anti-aliased letter edges count.
        for (int x = 2; x < rc.right - 2; ++x)
            if (ColourNear(ScreenPixel(control, x, rc.bottom / 2), colour, 40)) return true;
        return false;
    }

};

}  // namespace

TEST_F(EditorWindowTest, TheWindowAndEveryControlWithItsTextAndRange) {
    HWND w = window_->hwnd();
    EXPECT_EQ(ClassOf(w), L"KPMainWindow");
    EXPECT_EQ(WindowText(w), L"ZAV Klipora");
    EXPECT_TRUE(GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    EXPECT_EQ(StatusBarText(window_->StatusBar(), 0), L"Готов");
    EXPECT_EQ(ClassOf(C(kIdCanvas)), L"KPCanvas");

    // Expected control id, window class and initial text for each control whose text does not come
    // from the section table.
    const struct {
        int id;
        const wchar_t* cls;
        const wchar_t* text;
    } fixed[] = {
        {kIdOpenInput, L"Button", L"Открыть…"},
        {kIdChooseOutput, L"Button", L"Выбрать…"},
        {kIdOutputPath, L"Edit", L""},
        {kIdInputPath, L"Edit", L""},
        {kIdKeepSelection, L"Button", L"Оставить выделенное (обрезать края)"},
        {kIdCutSelection, L"Button", L"Вырезать выделенное"},
        {kIdPlay, L"Button", L"Воспроизвести"},
        {kIdResetPieces, L"Button", L"Сбросить (весь ролик)"},
        {kIdSelectionReadout, L"Static", L"—"},
        {kIdCropEnabled, L"Button", L"Включить обрезку"},
        {kIdCropReadout, L"Static", L"—"},
        {kIdResetCrop, L"Button", L"Сбросить рамку"},
        {kIdBlurEllipse, L"Button", L"Эллипс"},
        {kIdBlurCircle, L"Button", L"Круг"},
        {kIdBlurRectangle, L"Button", L"Прямоугольник"},
        {kIdResetColour, L"Button", L"Сбросить яркость/контраст"},
        {kIdChooseLogo, L"Button", L"Выбрать…"},
        {kIdConvert, L"Button", L"Конвертировать"},
        {kIdCancel, L"Button", L"Отмена"},
        {kIdSaveFrame, L"Button", L"Сохранить кадр (JPEG 95%)"},
        {kIdLog, L"Edit", L""},
        {kIdProgress, L"msctls_progress32", L""},
    };
    // SCOPED_TRACE tags any failure with the id; the ASSERT ends the test on a missing control,
    // because every check after it would use a null handle.
    for (const auto& f : fixed) {
        SCOPED_TRACE(f.id);
        ASSERT_TRUE(C(f.id));
        EXPECT_EQ(GetDlgCtrlID(C(f.id)), f.id);
        EXPECT_EQ(ClassOf(C(f.id)), f.cls);
        EXPECT_EQ(WindowText(C(f.id)), f.text);
    }
    // Before any job, Cancel is disabled, Convert is the default push button and the log cannot be
    // edited.
    EXPECT_FALSE(IsWindowEnabled(C(kIdCancel)));
    EXPECT_TRUE(GetWindowLongW(C(kIdConvert), GWL_STYLE) & BS_DEFPUSHBUTTON);
    EXPECT_TRUE(GetWindowLongW(C(kIdLog), GWL_STYLE) & ES_READONLY);

    // The section table decides what is checked: each row's kind picks the checks for its control,
    // so a row added to the table is tested here too.
    for (const Section& section : EditSections()) {
        for (const SectionRow& row : section.rows) {
            SCOPED_TRACE(row.id);
            if (row.kind == RowKind::Track) {
                EXPECT_EQ(ClassOf(C(row.id)), L"msctls_trackbar32");
                EXPECT_EQ(SendMessageW(C(row.id), TBM_GETRANGEMIN, 0, 0), row.minimum);
                EXPECT_EQ(SendMessageW(C(row.id), TBM_GETRANGEMAX, 0, 0), row.maximum);
                // The page size must be a tenth of the range and at least 1: a range of 0..100
                // gives 10, while 0..5 gives 1 because 5 / 10 is 0 in integer division.
                EXPECT_EQ(SendMessageW(C(row.id), TBM_GETPAGESIZE, 0, 0), std::max(1, (row.maximum - row.minimum) / 10));
            } else if (row.kind == RowKind::Number) {
                int lo = 0, hi = 0;
                // A Number row is an edit field with an up-down at id + kUpDownOffset; its range
                // must match the row's, and its buddy must be that same edit field.
                SendMessageW(C(row.id + kUpDownOffset), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo),
                             reinterpret_cast<LPARAM>(&hi));
                EXPECT_EQ(lo, row.minimum);
                EXPECT_EQ(hi, row.maximum);
                EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(C(row.id + kUpDownOffset), UDM_GETBUDDY, 0, 0)),
                          C(row.id));
            } else if (row.kind == RowKind::Check) {
                EXPECT_EQ(WindowText(C(row.id)), row.label);
            } else if (row.kind == RowKind::Colour) {
                // BS_TYPEMASK keeps only the button type bits, so the other style flags cannot
                // spoil the owner-draw check.
                EXPECT_EQ(GetWindowLongW(C(row.id), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
            }
        }
    }
    // The format list holds the nine presets, the first chosen.
    ASSERT_EQ(SendMessageW(C(kIdAspect), CB_GETCOUNT, 0, 0), 9);
    // One buffer serves both the format label and the font name read later.
    wchar_t label[64];
    // Index 5 is the square preset; the crop test in the video tests chooses it by the same index.
    SendMessageW(C(kIdAspect), CB_GETLBTEXT, 5, reinterpret_cast<LPARAM>(label));
    EXPECT_STREQ(label, L"1:1 (квадрат)");
    EXPECT_EQ(SendMessageW(C(kIdAspect), CB_GETCURSEL, 0, 0), 0);
    // The defaults are in the controls.
    EXPECT_EQ(WindowText(C(kIdBorderThickness)), L"5");
    EXPECT_EQ(WindowText(C(kIdBorderOffset)), L"20");
    // The trackbar's value label lives at id + kValueLabelOffset and shows the strength with its
    // percent sign.
    EXPECT_EQ(WindowText(C(kIdBlurStrength + kValueLabelOffset)), L"50%");
    EXPECT_EQ(WindowText(C(kIdCaptionText)), L"Sample");
    EXPECT_EQ(WindowText(C(kIdWatermarkText)), L"Watermark");
    EXPECT_EQ(WindowText(C(kIdWatermarkAngle)), L"45");
    EXPECT_EQ(SendMessageW(C(kIdBlurEllipse), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(C(kIdCaptionBackground), BM_GETCHECK, 0, 0), BST_CHECKED);
    const LRESULT font = SendMessageW(C(kIdCaptionFont), CB_GETCURSEL, 0, 0);
    // CB_ERR means no font is selected; the ASSERT stops before CB_GETLBTEXT reads from an index
    // that does not exist.
    ASSERT_NE(font, CB_ERR);
    SendMessageW(C(kIdCaptionFont), CB_GETLBTEXT, font, reinterpret_cast<LPARAM>(label));
    EXPECT_STREQ(label, L"Arial");
}

TEST_F(EditorWindowTest, TypedNumbersAreClampedAtOnceAndWrittenBackOnLeaving) {
    // 0 is below the minimum of 1, so the setting becomes 1 while the field still shows 0.
    Type(kIdBorderThickness, L"0");
    EXPECT_EQ(window_->Settings().borderThickness, 1);
    EXPECT_EQ(WindowText(C(kIdBorderThickness)), L"0");  // left alone while typing
    Leave(kIdBorderThickness);
    EXPECT_EQ(WindowText(C(kIdBorderThickness)), L"1");

    // Text with no digits gives the row's minimum, here -360.
    Type(kIdCaptionAngle, L"abc");
    EXPECT_EQ(window_->Settings().captionAngle, -360.0);
    // 5000 is above the maximum, so it is clamped to 2000, and leaving the field writes 2000 back.
    Type(kIdWatermarkGap, L"5000");
    EXPECT_EQ(window_->Settings().watermarkGap, 2000);
    Leave(kIdWatermarkGap);
    EXPECT_EQ(WindowText(C(kIdWatermarkGap)), L"2000");

    // The up-down arrow steps the value through its buddy.
    Type(kIdBorderOffset, L"20");
    SendMessageW(C(kIdBorderOffset + kUpDownOffset), UDM_SETPOS32, 0, 21);
    EXPECT_EQ(window_->Settings().borderOffset, 21);
}

TEST_F(EditorWindowTest, TrackbarsChecksRadiosAndTextsReachTheSettings) {
    HWND strength = C(kIdBlurStrength);
    SendMessageW(strength, TBM_SETPOS, TRUE, 80);
    // Setting the position alone sends no notification, so the test sends the WM_HSCROLL a
    // finished drag would send, with the trackbar's handle in lParam.
    SendMessageW(GetParent(strength), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 80), reinterpret_cast<LPARAM>(strength));
    EXPECT_EQ(window_->Settings().blurStrength, 80);
    EXPECT_EQ(WindowText(C(kIdBlurStrength + kValueLabelOffset)), L"80%");

    HWND brightness = C(kIdBrightness);
    SendMessageW(brightness, TBM_SETPOS, TRUE, -30);
    // The high word says 0, yet brightness must end up at -30, so the window has to read the
    // trackbar's own position and not the value in the message.
    SendMessageW(GetParent(brightness), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 0),
                 reinterpret_cast<LPARAM>(brightness));
    EXPECT_EQ(window_->Settings().brightness, -30);
    EXPECT_EQ(WindowText(C(kIdBrightness + kValueLabelOffset)), L"-30");
    // One reset returns brightness to 0 in the settings, on the trackbar and in its label
    // together.
    Click(kIdResetColour);
    EXPECT_EQ(window_->Settings().brightness, 0);
    EXPECT_EQ(SendMessageW(brightness, TBM_GETPOS, 0, 0), 0);
    EXPECT_EQ(WindowText(C(kIdBrightness + kValueLabelOffset)), L"0");

    Click(kIdBorderEnabled);
    EXPECT_TRUE(window_->Settings().borderEnabled);
    Click(kIdAudioOff);
    EXPECT_TRUE(window_->Settings().audioOff);
    // The three shapes are radios in one group: choosing the rectangle clears the default ellipse.
    Click(kIdBlurRectangle);
    EXPECT_EQ(window_->Settings().blurShape, BlurShape::Rectangle);
    EXPECT_EQ(SendMessageW(C(kIdBlurEllipse), BM_GETCHECK, 0, 0), BST_UNCHECKED);

    // The background check box switches its two controls.
    EXPECT_TRUE(IsWindowEnabled(C(kIdCaptionBackgroundColor)));
    // Clearing this check box turns the background off and disables its colour button and its
    // opacity control with it.
    Click(kIdCaptionBackground);
    EXPECT_FALSE(window_->Settings().captionBackgroundEnabled);
    EXPECT_FALSE(IsWindowEnabled(C(kIdCaptionBackgroundColor)));
    EXPECT_FALSE(IsWindowEnabled(C(kIdCaptionBackgroundOpacity)));

    Type(kIdCaptionText, L"Привет");
    EXPECT_EQ(window_->Settings().captionText, L"Привет");
    // An empty text is kept as empty and not replaced by the default.
    Type(kIdWatermarkText, L"");
    EXPECT_EQ(window_->Settings().watermarkText, L"");

    // CB_SETCURSEL sends no CBN_SELCHANGE, so the test sends it to the parent itself.
    SendMessageW(C(kIdAspect), CB_SETCURSEL, 2, 0);
    SendMessageW(GetParent(C(kIdAspect)), WM_COMMAND, MAKEWPARAM(kIdAspect, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(C(kIdAspect)));
    EXPECT_EQ(window_->Settings().aspectPreset, 2);
}

TEST_F(EditorWindowTest, ColourButtonsShowTheirColourAndItsName) {
    // The border colour is white: a white face in a grey frame, the name in black.
    HWND button = C(kIdBorderColor);
    // The pixels are read from the screen, so the button must first be scrolled fully into view
    // and repainted.
    ScrollIntoView(button);
    RECT rc;
    GetClientRect(button, &rc);
    // x = 4 lies inside the coloured face and x = 0 on the grey frame, both taken on the middle
    // row.
    EXPECT_TRUE(ColourNear(ScreenPixel(button, 4, rc.bottom / 2), RGB(255, 255, 255), 8));
    EXPECT_TRUE(ColourNear(ScreenPixel(button, 0, rc.bottom / 2), RGB(128, 128, 128), 8));
    EXPECT_TRUE(HasDarkPixel(button, RGB(0, 0, 0)));
    // The caption's background colour is black: a black face with the name in white.
    HWND background = C(kIdCaptionBackgroundColor);
    ScrollIntoView(background);
    GetClientRect(background, &rc);
    EXPECT_TRUE(ColourNear(ScreenPixel(background, 4, rc.bottom / 2), RGB(0, 0, 0), 8));
    EXPECT_TRUE(HasDarkPixel(background, RGB(255, 255, 255)));
    // Disabled, the face is blended with the window colour.
    Click(kIdCaptionBackground);
    // The disabled look shows up only after the repaint, so the pixel is polled for up to 3 s.
    EXPECT_TRUE(PumpUntil([&] { return ColourNear(ScreenPixel(background, 4, rc.bottom / 2), RGB(170, 170, 170), 8); },
                          3000));
}

TEST_F(EditorWindowTest, TheWheelScrollsTheSections) {
    HWND panel = C(kIdSectionsPanel);
    HWND inner = C(kIdSectionsInner);
    RECT before;
    GetWindowRect(inner, &before);
    // One notch down (a negative delta) must move the inner panel up by 90 units times the DPI
    // scale, rounded: at scale 1.5 that is 135 px.
    SendMessageW(panel, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    RECT after;
    GetWindowRect(inner, &after);
    EXPECT_EQ(before.top - after.top, static_cast<int>(90 * window_->Scale() + 0.5f));
    SCROLLINFO si{sizeof(si), SIF_POS};
    GetScrollInfo(panel, SB_VERT, &si);
    // The scroll bar's position must equal the pixel offset, so the bar and the content cannot
    // drift apart.
    EXPECT_EQ(si.nPos, before.top - after.top);
    // Far up stops at the top.
    SendMessageW(panel, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(5 * WHEEL_DELTA)), 0);
    GetWindowRect(inner, &after);
    EXPECT_EQ(after.top, before.top);
}

TEST_F(EditorWindowTest, ConvertWithoutAVideoAsksForOne) {
    MessageBoxProbe probe(IDOK);
    Click(kIdConvert);
    const MessageBoxSeen seen = probe.Seen();
    ASSERT_TRUE(seen.appeared);
    EXPECT_EQ(seen.caption, L"Нет файла");
    EXPECT_EQ(seen.text, L"Откройте входной видео-файл.");
    // No job arguments were built, so the refusal comes before any command line is made.
    EXPECT_TRUE(window_->Job().arguments.empty());
}
