// A toolbar made from a table, read back through the toolbar's own messages and from the screen.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "common/toolbar_table.h"
#include "tests/support/window_driver.h"

namespace {

// Five rows: command 0 with no text makes the separator, checked at index 2; 101 and 102 set the
// last flag and so form a check group; 103 is disabled.
constexpr ToolbarButtonSpec kButtons[] = {
    {0xE8FD, 101, L"Таблица", true, true},
    {0xE71D, 102, L"Список", true, true},
    {0, 0, nullptr},
    {0xE740, 103, L"Во весь экран", false},
    {0xE713, 104, L"Настройки", true},
};
// Passed to AddToolbarButtons after the rows; they add two images after the four button images and
// no buttons.
constexpr wchar_t kSpare[] = {0xE712, 0xE711};

class ToolbarTable : public ::testing::Test {
protected:
    // The toolbar is a list-style child of a visible parent, so its buttons are laid out and
    // painted; AddToolbarButtons returns the image list, which the fixture owns.
    void SetUp() override {
        parent_ = CreateWindowExW(0, L"STATIC", L"toolbar", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 700, 200,
                                  nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(parent_, nullptr);
        toolbar_ = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"",
                                   WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | CCS_NODIVIDER | CCS_NORESIZE |
                                       CCS_NOPARENTALIGN,
                                   0, 0, 680, 40, parent_, nullptr, nullptr, nullptr);
        ASSERT_NE(toolbar_, nullptr);
        // With TBSTYLE_LIST and mixed buttons, only buttons with BTNS_SHOWTEXT show their text
        // beside the image.
        SendMessageW(toolbar_, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_MIXEDBUTTONS);
        // 20 is the image size, checked later as the icon width.
        images_ = AddToolbarButtons(toolbar_, kButtons, 20, kSpare);
        ASSERT_NE(images_, nullptr);
    }
    void TearDown() override {
        // Destroying the parent also destroys the toolbar; the image list is freed afterwards
        // because the toolbar does not free it.
        DestroyWindow(parent_);
        if (images_) ImageList_Destroy(images_);
    }
    HWND parent_ = nullptr;
    HWND toolbar_ = nullptr;
    HIMAGELIST images_ = nullptr;
};

TEST_F(ToolbarTable, EveryRowBecomesAButtonWithItsTextAndState) {
    ASSERT_EQ(SendMessageW(toolbar_, TB_BUTTONCOUNT, 0, 0), 5);
    for (const ToolbarButtonSpec& b : kButtons) {
        if (!b.command) continue;
        EXPECT_EQ(ToolbarButtonText(toolbar_, b.command), b.text);
        EXPECT_EQ(ToolbarButtonEnabled(toolbar_, b.command), b.enabled) << b.command;
        TBBUTTONINFOW info{};
        info.cbSize = sizeof(info);
        info.dwMask = TBIF_STYLE | TBIF_IMAGE;
        // TB_GETBUTTONINFOW returns the button's index, or -1 when the command is unknown.
        ASSERT_GE(SendMessageW(toolbar_, TB_GETBUTTONINFOW, b.command, reinterpret_cast<LPARAM>(&info)), 0);
        // BTNS_CHECKGROUP is two bits, so both must be set.
        EXPECT_EQ((info.fsStyle & BTNS_CHECKGROUP) == BTNS_CHECKGROUP, b.checkGroup) << b.command;
        EXPECT_NE(info.fsStyle & BTNS_SHOWTEXT, 0);
    }
    TBBUTTON separator{};
    // TB_GETBUTTON takes an index, not a command id, which is how the separator is reached.
    ASSERT_TRUE(SendMessageW(toolbar_, TB_GETBUTTON, 2, reinterpret_cast<LPARAM>(&separator)));
    EXPECT_NE(separator.fsStyle & BTNS_SEP, 0);
}

// Images are numbered in table order, skipping the separator: 101 gets 0, 102 gets 1, 103 gets 2
// and 104 gets 3, and the spares take 4 and 5.
TEST_F(ToolbarTable, ImagesFollowTheButtonsThenTheSpares) {
    EXPECT_EQ(ImageList_GetImageCount(images_), 4 + 2);
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(toolbar_, TB_GETIMAGELIST, 0, 0)), images_);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(images_, &cx, &cy));
    EXPECT_EQ(cx, 20);
    int expected = 0;
    for (const ToolbarButtonSpec& b : kButtons) {
        if (!b.command) continue;
        TBBUTTONINFOW info{};
        info.cbSize = sizeof(info);
        info.dwMask = TBIF_IMAGE;
        SendMessageW(toolbar_, TB_GETBUTTONINFOW, b.command, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(info.iImage, expected++);
    }
}

// Checking 102 releases 101 because adjacent BTNS_CHECKGROUP buttons act as one radio group.
TEST_F(ToolbarTable, CheckGroupButtonsStayPressedOneAtATime) {
    SendMessageW(toolbar_, TB_CHECKBUTTON, 101, TRUE);
    EXPECT_TRUE(SendMessageW(toolbar_, TB_ISBUTTONCHECKED, 101, 0));
    SendMessageW(toolbar_, TB_CHECKBUTTON, 102, TRUE);
    EXPECT_TRUE(SendMessageW(toolbar_, TB_ISBUTTONCHECKED, 102, 0));
    EXPECT_FALSE(SendMessageW(toolbar_, TB_ISBUTTONCHECKED, 101, 0));
}

// Brings the window forward and pumps messages so the toolbar has painted before pixels are read
// back from the screen.
TEST_F(ToolbarTable, TheButtonsAreDrawn) {
    SetForegroundWindow(parent_);
    UpdateWindow(parent_);
    PumpFor(200);
    RECT button{};
    ASSERT_TRUE(SendMessageW(toolbar_, TB_GETRECT, 104, reinterpret_cast<LPARAM>(&button)));
    EXPECT_GT(button.right - button.left, 20 + 10);  // glyph and text
    // Somewhere on the button the text colour differs from the background.
    const COLORREF background = ScreenPixel(toolbar_, button.right - 1, button.top + 1);
    bool drawn = false;
    // Scans the middle row of the button for any pixel farther than a tolerance of 40 from the
    // colour sampled just inside its top-right corner.
    const int middle = (button.top + button.bottom) / 2;
    for (int x = button.left; x < button.right && !drawn; ++x) {
        drawn = !ColourNear(ScreenPixel(toolbar_, x, middle), background, 40);
    }
    EXPECT_TRUE(drawn);
}

}  // namespace
