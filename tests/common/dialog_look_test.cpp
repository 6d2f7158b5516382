// The rules behind the dialogs' look and place, as plain functions over plain data: the colours
// of the self-drawn buttons in each state and where a centred dialog goes.
#include "common/dialogs.h"

#include <gtest/gtest.h>

namespace {

// COLORREF is 0x00BBGGRR, so this highlight has red 0x00, green 0x78 and blue 0xD7.
constexpr COLORREF kHighlight = 0x00D77800;
constexpr COLORREF kGrayText = 0x006D6D6D;
constexpr COLORREF kButtonText = 0x00101010;
const DialogButtonSystemColors kSystem{kHighlight, kGrayText, kButtonText};

// Each row gives the inputs to DialogButtonColorsFor together with the fill, border and text
// colour it must return.
struct ColorCase {
    const char* name;
    bool isDefault;
    bool hover;
    bool pressed;
    bool enabled;
    COLORREF fill;
    COLORREF border;
    COLORREF text;
};

// Default fills derive from the highlight. Hover adds 18 to each channel: 0xD7+18=0xE9,
// 0x78+18=0x8A and 0x00+18=0x12, which gives 0x00E98A12. Pressed scales by 0.8: 215 becomes 172
// (0xAC) and 120 becomes 96 (0x60), which gives 0x00AC6000. Disabled ignores hover and pressed.
const ColorCase kColorCases[] = {
    {"default at rest", true, false, false, true, 0x00D77800, 0x00D77800, 0x00FFFFFF},
    {"default hovered", true, true, false, true, 0x00E98A12, 0x00E98A12, 0x00FFFFFF},
    {"default pressed", true, false, true, true, 0x00AC6000, 0x00AC6000, 0x00FFFFFF},
    {"default pressed beats hovered", true, true, true, true, 0x00AC6000, 0x00AC6000, 0x00FFFFFF},
    {"default disabled", true, false, false, false, 0x00F4F4F4, 0x00DCDCDC, kGrayText},
    {"default disabled under the mouse", true, true, true, false, 0x00F4F4F4, 0x00DCDCDC, kGrayText},
    {"other at rest", false, false, false, true, 0x00FCFCFC, 0x00C4C4C4, kButtonText},
    {"other hovered", false, true, false, true, 0x00F5F5F5, 0x00A0A0A0, kButtonText},
    {"other pressed", false, false, true, true, 0x00E2E2E2, 0x00C4C4C4, kButtonText},
    {"other pressed and hovered", false, true, true, true, 0x00E2E2E2, 0x00A0A0A0, kButtonText},
    {"other disabled", false, false, false, false, 0x00F4F4F4, 0x00DCDCDC, kGrayText},
};

TEST(DialogButtonColors, EachStateHasItsColors) {
    for (const ColorCase& c : kColorCases) {
        DialogButtonState state;
        state.isDefault = c.isDefault;
        state.hover = c.hover;
        state.pressed = c.pressed;
        DialogButtonColors colors = DialogButtonColorsFor(state, c.enabled, kSystem);
        EXPECT_EQ(colors.fill, c.fill) << c.name;
        EXPECT_EQ(colors.border, c.border) << c.name;
        EXPECT_EQ(colors.text, c.text) << c.name;
    }
}

// Hover clamps each channel at 255. 0xF5 plus 18 is 263, which is clamped to 0xFF. 0xFF stays
// 0xFF. 0x01 plus 18 gives 0x13.
TEST(DialogButtonColors, HoverOnAFullChannelStopsAt255) {
    DialogButtonState state;
    state.isDefault = true;
    state.hover = true;
    DialogButtonColors colors = DialogButtonColorsFor(state, true, {0x00F5FF01, kGrayText, kButtonText});
    EXPECT_EQ(colors.fill, 0x00FFFF13u);
    state.hover = false;
    state.pressed = true;
    colors = DialogButtonColorsFor(state, true, {0x00FFFF01, kGrayText, kButtonText});
    EXPECT_EQ(colors.fill, 0x00CCCC00u);  // 255 x 0.8 = 204, 1 x 0.8 truncates to 0
}

// Each row gives the anchor rectangle, the dialog size and the top of its screen, together with
// the top-left corner the dialog must get.
struct PlaceCase {
    const char* name;
    RECT anchor;
    int width;
    int height;
    LONG screenTop;
    POINT expected;
};

// Worked rows: the first gives x = 100+(800-400)/2 = 300 and y = 200+(600-300)/2 = 350. In the
// third, y = (120-440)/2 = -160, which is clamped to screen top 0. In the fifth, -1000+(800-300)/2
// = -750 lies below -1024, so it is kept.
const PlaceCase kPlaceCases[] = {
    {"centred on the anchor", {100, 200, 900, 800}, 400, 300, 0, {300, 350}},
    {"odd leftovers round towards the left and top", {0, 0, 101, 101}, 50, 50, 0, {25, 25}},
    {"above the screen starts at its top", {200, 0, 700, 120}, 300, 440, 0, {300, 0}},
    {"a screen that starts lower", {0, 40, 1280, 100}, 400, 300, 30, {440, 30}},
    {"a screen above the main one keeps negative positions", {0, -1000, 1280, -200}, 400, 300, -1024, {440, -750}},
    {"a dialog larger than a high owner still starts at the top", {0, 10, 300, 30}, 200, 600, 0, {50, 0}},
};

TEST(CenteredDialogPosition, CentresAndNeverStartsAboveTheScreen) {
    for (const PlaceCase& c : kPlaceCases) {
        POINT pos = CenteredDialogPosition(c.anchor, c.width, c.height, c.screenTop);
        EXPECT_EQ(pos.x, c.expected.x) << c.name;
        EXPECT_EQ(pos.y, c.expected.y) << c.name;
    }
}

}  // namespace
