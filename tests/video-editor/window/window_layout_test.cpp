/*
 * Checks the window geometry against formulas recomputed from the same scaled constants. It covers
 * the main window's left area (canvas, timeline, frame button) and right column (files, sections,
 * convert panels) at several scales and sizes, including one too narrow for the column. It also
 * checks the order, heights and gaps of the section rows, that each control id is placed exactly
 * once, and scroll clamping. A constant changed in the layout code has to be matched in these
 * expectations.
 */
#include <gtest/gtest.h>

#include <set>

#include "video-editor/window/control_ids.h"
#include "video-editor/window/window_layout.h"

namespace {

// Plain differences of the edges, so an inverted rectangle gives a negative size.
int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

}  // namespace

TEST(MainLayout, LeftAreaCanvasTimelineButtonAndTheRightColumn) {
    // The 300x200 case is narrower than the column plus margins, so the width expectation falls
    // back to its floor of 100.
    struct Case {
        float scale;
        int width, height;
    } cases[] = {{1.f, 1500, 920}, {1.f, 1100, 700}, {1.5f, 2250, 1380}, {1.f, 300, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " " << c.width << "x" << c.height);
        // Scaled sizes round half up by truncating after adding 0.5: at 1.5, 8 * 1.5 + 0.5 = 12.5
        // gives 12, and 64 * 1.5 gives 96.
        const int m = static_cast<int>(8 * c.scale + 0.5f);
        const int status = 22, timeline = static_cast<int>(64 * c.scale + 0.5f), files = 100, convert = 250;
        const MainLayout l = LayoutMainWindow(c.width, c.height, status, c.scale, timeline, files, convert);
        const int p = RightColumnWidth(c.scale);
        EXPECT_EQ(p, static_cast<int>(540 * c.scale + 0.5f));
        // The left area gets what remains after three margins and the right column, but never less
        // than 100: for 1500 wide at scale 1, 1500 - 24 - 540 = 936.
        const int left = std::max(100, c.width - 3 * m - p);
        // The lower edge of both areas is the status bar plus one margin above the window bottom:
        // 920 - 22 - 8 = 890.
        const int bottom = c.height - status - m;
        EXPECT_EQ(l.canvas.left, m);
        EXPECT_EQ(l.canvas.top, m);
        EXPECT_EQ(Width(l.canvas), left);
        // The canvas takes what is left above a scaled 36 strip for the button, the timeline and a
        // margin, floored at 50: 890 - 36 - 64 - 8 = 782 in the first case.
        EXPECT_EQ(Height(l.canvas), std::max(50, bottom - static_cast<int>(36 * c.scale + 0.5f) - timeline - m));
        EXPECT_EQ(l.timeline.top, l.canvas.bottom);
        EXPECT_EQ(Height(l.timeline), timeline);
        EXPECT_EQ(Width(l.timeline), left);
        EXPECT_EQ(l.frameButton.left, m + static_cast<int>(4 * c.scale + 0.5f));
        EXPECT_EQ(l.frameButton.top, l.timeline.bottom + static_cast<int>(4 * c.scale + 0.5f));
        EXPECT_EQ(Width(l.frameButton), static_cast<int>(260 * c.scale + 0.5f));
        // The right column starts one margin right of the left area.
        EXPECT_EQ(l.filesPanel.left, left + 2 * m);
        EXPECT_EQ(l.filesPanel.left - l.canvas.right, m);
        EXPECT_EQ(Width(l.filesPanel), p);
        EXPECT_EQ(Height(l.filesPanel), files);
        // The convert panel shares the left area's lower edge; the sections panel, aligned with
        // the files panel, only has to keep at least 50 in height.
        EXPECT_EQ(l.convertPanel.bottom, bottom);
        EXPECT_EQ(Height(l.convertPanel), convert);
        EXPECT_GE(Height(l.sectionsPanel), 50);
        EXPECT_EQ(l.sectionsPanel.left, l.filesPanel.left);
    }
}

TEST(SectionsLayout, RowsFollowOneAnotherWithTheirHeightsAndGaps) {
    const float scale = 1.f;
    const SectionsLayout l = LayoutSections(520, scale);
    // Eight sections, in the order of the titles checked next.
    ASSERT_EQ(l.sections.size(), 8u);
    const wchar_t* titles[] = {L"Обрезка по времени (trim)", L"Обрезка кадра (crop)", L"Рамка", L"Размытие (blur)",
                               L"Цветокоррекция и аудио", L"Подпись (текст)", L"Водяной знак", L"Логотип"};
    for (size_t i = 0; i < 8; ++i) EXPECT_STREQ(l.sections[i].section->title, titles[i]);
    // Each section's box ends 10 below its last row; the next starts 10 further down.
    for (size_t i = 1; i < l.sections.size(); ++i)
        EXPECT_EQ(l.sections[i].box.top, l.sections[i - 1].box.bottom + 10);
    // The content height is the last box's bottom plus the same 10 gap.
    EXPECT_EQ(l.contentHeight, l.sections.back().box.bottom + 10);
    // The border section: check 26, colour 28, two numbers 26, each with a gap of 6, first row 24 below the top.
    const PlacedSection& border = l.sections[2];
    std::vector<RECT> mains;
    for (const PlacedControl& c : l.controls)
        if (c.part == RowPart::Main && c.row->id >= kIdBorderEnabled && c.row->id <= kIdBorderOffset) mains.push_back(c.rect);
    ASSERT_EQ(mains.size(), 4u);
    EXPECT_EQ(mains[0].top, border.box.top + 24);
    EXPECT_EQ(Height(mains[0]), 26);
    EXPECT_EQ(mains[1].top, mains[0].bottom + 6);
    EXPECT_EQ(Height(mains[1]), 28);
    EXPECT_EQ(mains[2].top, mains[1].bottom + 6);
    EXPECT_EQ(Width(mains[2]), 100);  // a number field
    EXPECT_EQ(border.box.bottom, mains[3].bottom + 10);
    // Labels are 180 wide with the 12 inset.
    for (const PlacedControl& c : l.controls)
        if (c.part == RowPart::Label) {
            EXPECT_EQ(Width(c.rect), 180);
            EXPECT_EQ(c.rect.left, l.sections[0].box.left + 12);
        }
}

TEST(SectionsLayout, EveryControlNumberAppearsOnce) {
    const SectionsLayout l = LayoutSections(520, 1.f);
    std::multiset<int> ids;
    for (const PlacedControl& c : l.controls) {
        // Choice rows place one control per choice, numbered from the row id by the choice index,
        // so each is counted as id + choice; rows with id 0 are not counted.
        if (c.part == RowPart::Main && c.row->id) ids.insert(c.row->id + c.choice);
        if (c.part == RowPart::Second) ids.insert(c.row->secondId);
    }
    // Every id from kIdResetPieces through kIdLogoOpacity must be placed exactly once, apart from
    // the output path and its choose button, which this layout is not expected to place.
    for (int id = kIdResetPieces; id <= kIdLogoOpacity; ++id) {
        if (id == kIdOutputPath || id == kIdChooseOutput) continue;
        EXPECT_EQ(ids.count(id), 1u) << id;
    }
}

// The result stays within 0 and content minus view, and is 0 when the content fits: 800 with 1000
// of content in a 300 view gives 700, and 100 of content in a 300 view gives 0.
TEST(ClampScroll, StaysWithinTheContent) {
    EXPECT_EQ(ClampScroll(-5, 1000, 300), 0);
    EXPECT_EQ(ClampScroll(800, 1000, 300), 700);
    EXPECT_EQ(ClampScroll(200, 1000, 300), 200);
    EXPECT_EQ(ClampScroll(200, 100, 300), 0);
}
