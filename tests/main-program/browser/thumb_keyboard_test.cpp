/*
 * Checks the grid arithmetic behind keyboard movement among thumbnails: where each navigation key
 * lands from the focused tile, clamped to the list, and how many tiles fit a line and a page.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "main-program/browser/thumb_keyboard.h"

TEST(ThumbKeyboard, TargetsClampedToTheList) {
    struct Case {
        unsigned key;
        int focused;
        int count;
        int expected;
    } cases[] = {
        {VK_RIGHT, 3, 10, 4},  {VK_RIGHT, 9, 10, 9}, {VK_LEFT, 0, 10, 0},  {VK_LEFT, -1, 10, 0},
        {VK_DOWN, 2, 10, 6},   {VK_DOWN, 8, 10, 9},  {VK_UP, 5, 10, 1},    {VK_UP, 2, 10, 0},
        {VK_NEXT, 1, 100, 13}, {VK_PRIOR, 5, 100, 0}, {VK_END, 0, 10, 9},  {VK_HOME, 7, 10, 0},
        {VK_RETURN, 3, 10, -1}, {VK_RIGHT, 0, 0, -1},
    };
    for (const Case& c : cases) {
        // Four tiles a line, twelve a page.
        EXPECT_EQ(ThumbKeyTarget(c.key, c.focused, c.count, 4, 12), c.expected) << c.key << " from " << c.focused;
    }
}

TEST(ThumbKeyboard, LinesAndPagesFromTheClientAndSpacing) {
    EXPECT_EQ(ThumbRowsPerLine(700, 152), 4);
    EXPECT_EQ(ThumbRowsPerLine(100, 152), 1);
    EXPECT_EQ(ThumbRowsPerLine(700, 0), 1);
    // 700 / 152 gives 4 tiles a line and 500 / 162 gives 3 lines, so a page holds 12.
    EXPECT_EQ(ThumbRowsPerPage(700, 500, 152, 162), 12);
    EXPECT_EQ(ThumbRowsPerPage(700, 100, 152, 162), 4);
}
