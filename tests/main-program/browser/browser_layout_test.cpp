#include "main-program/browser/browser_layout.h"

#include <gtest/gtest.h>

#include <ostream>

// Readable failure output for the boxes.
std::ostream& operator<<(std::ostream& os, const LayoutBox& b) {
    return os << "{x " << b.x << ", y " << b.y << ", w " << b.width << ", h " << b.height << "}";
}
std::ostream& operator<<(std::ostream& os, const PaneWidths& w) {
    return os << "{tree " << w.tree << ", preview " << w.preview << "}";
}

namespace {

// The settings' defaults for the two splitter positions.
constexpr int kDefaultTree = 230;
constexpr int kDefaultPreview = 460;

BrowserLayoutInput Input(int w, int h, int tree = kDefaultTree, int preview = kDefaultPreview) {
    BrowserLayoutInput in;
    in.clientWidth = w;
    in.clientHeight = h;
    in.toolbarHeight = 40;
    in.treeWidth = tree;
    in.previewWidth = preview;
    return in;
}

// The content row always fills the client exactly from the tree's splitter on.
void ExpectRowIsContiguous(const BrowserLayout& l, int clientWidth) {
    EXPECT_EQ(l.tree.x, 6);
    EXPECT_EQ(l.leftSplitter.x, l.treeWidth);
    EXPECT_EQ(l.list.x, l.leftSplitter.right());
    EXPECT_EQ(l.rightSplitter.x, l.list.right());
    EXPECT_EQ(l.preview.x, l.rightSplitter.right());
    if (l.preview.width > 0) {
        EXPECT_EQ(l.preview.right(), clientWidth);
    }
    for (const LayoutBox* b : {&l.tree, &l.leftSplitter, &l.list, &l.rightSplitter, &l.preview}) {
        EXPECT_EQ(b->y, l.contentTop);
        EXPECT_EQ(b->height, l.contentHeight);
        EXPECT_GE(b->width, 0);
    }
}

TEST(BrowserLayout, WholeWindowWithDriveBar) {
    BrowserLayoutInput in = Input(1200, 760);
    in.driveBarShown = true;
    in.driveBarHeight = 30;
    const auto l = ComputeBrowserLayout(in);
    ASSERT_TRUE(l);
    // T = toolbar 40 + drive bar 30 + 8.
    EXPECT_EQ(l->bandHeight, 78);
    EXPECT_EQ(l->toolbar, (LayoutBox{0, 5, 1200, 40}));
    EXPECT_TRUE(l->driveBarShown);
    EXPECT_EQ(l->driveBar, (LayoutBox{0, 54, 1200, 30}));
    EXPECT_EQ(l->addressFrame, (LayoutBox{10, 91, 1180, 26}));
    EXPECT_EQ(l->addressEdit, (LayoutBox{20, 96, 1160, 16}));
    EXPECT_EQ(l->separatorLine, (LayoutBox{0, 121, 1200, 1}));
    EXPECT_EQ(l->contentTop, 127);
    EXPECT_EQ(l->contentHeight, 760 - 127 - 30);
    EXPECT_EQ(l->status, (LayoutBox{0, 730, 1200, 30}));
    EXPECT_EQ(l->updateButton, (LayoutBox{1200 - 176, 3, 170, 24}));
    // The stored widths fit as they are.
    EXPECT_EQ(l->treeWidth, 230);
    EXPECT_EQ(l->previewWidth, 460);
    EXPECT_EQ(l->tree, (LayoutBox{6, 127, 224, 603}));
    EXPECT_EQ(l->leftSplitter, (LayoutBox{230, 127, 5, 603}));
    EXPECT_EQ(l->list, (LayoutBox{235, 127, 500, 603}));
    EXPECT_EQ(l->rightSplitter, (LayoutBox{735, 127, 5, 603}));
    EXPECT_EQ(l->preview, (LayoutBox{740, 127, 460, 603}));
    EXPECT_EQ(l->headerStrip, (LayoutBox{0, 0, 1200, 127}));
    EXPECT_EQ(l->treeMargin, (LayoutBox{0, 127, 6, 603}));
    ExpectRowIsContiguous(*l, 1200);
}

TEST(BrowserLayout, HiddenDriveBarTakesNoRoom) {
    BrowserLayoutInput in = Input(1200, 760);
    in.driveBarShown = false;
    in.driveBarHeight = 30;  // a stale height of a bar that lost its buttons
    const auto l = ComputeBrowserLayout(in);
    ASSERT_TRUE(l);
    EXPECT_FALSE(l->driveBarShown);
    EXPECT_EQ(l->driveBar, LayoutBox{});
    EXPECT_EQ(l->bandHeight, 40);
    EXPECT_EQ(l->addressFrame.y, 53);
    EXPECT_EQ(l->addressEdit.y, 58);
    EXPECT_EQ(l->separatorLine.y, 83);
    EXPECT_EQ(l->contentTop, 89);
    EXPECT_EQ(l->contentHeight, 760 - 89 - 30);
}

TEST(BrowserLayout, NarrowWindowsFromTheIssue) {
    // 300 pixels with the default widths: tree 120, preview 150, list 20; the splitter stands at
    // 120 and the tree control, after its 6-pixel margin, is 114 wide.
    auto l = ComputeBrowserLayout(Input(300, 600));
    ASSERT_TRUE(l);
    EXPECT_EQ(l->treeWidth, 120);
    EXPECT_EQ(l->previewWidth, 150);
    EXPECT_EQ(l->list.width, 20);
    EXPECT_EQ(l->leftSplitter.x, 120);
    EXPECT_EQ(l->tree.width, 114);
    EXPECT_EQ(l->preview, (LayoutBox{150, l->contentTop, 150, l->contentHeight}));
    ExpectRowIsContiguous(*l, 300);

    // 280 pixels: nothing is left for the list.
    l = ComputeBrowserLayout(Input(280, 600));
    ASSERT_TRUE(l);
    EXPECT_EQ(l->treeWidth, 120);
    EXPECT_EQ(l->list.width, 0);
    EXPECT_EQ(l->rightSplitter.x, 125);
    EXPECT_EQ(l->preview, (LayoutBox{130, l->contentTop, 150, l->contentHeight}));
    ExpectRowIsContiguous(*l, 280);
}

TEST(BrowserLayout, TinyWindowNeverGetsNegativeSizes) {
    // Narrower than the tree's floor: the preview gets nothing rather than a negative width, and
    // the address frame keeps its minimum right edge of 120.
    auto l = ComputeBrowserLayout(Input(100, 60));
    ASSERT_TRUE(l);
    EXPECT_EQ(l->treeWidth, 120);
    EXPECT_EQ(l->tree.width, 114);
    EXPECT_EQ(l->list.width, 0);
    EXPECT_EQ(l->preview.width, 0);
    EXPECT_EQ(l->addressFrame, (LayoutBox{10, 53, 110, 26}));
    EXPECT_EQ(l->addressEdit.width, 90);
    // The content is taller than the window: it gets no height.
    EXPECT_EQ(l->contentHeight, 0);
    ExpectRowIsContiguous(*l, 100);

    // A tree stored at 0 still leaves its control one pixel wide.
    BrowserLayoutInput in = Input(800, 600, 0, 0);
    l = ComputeBrowserLayout(in);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->treeWidth, 100);
    EXPECT_EQ(l->previewWidth, 120);
    EXPECT_EQ(l->tree.width, 94);
}

TEST(BrowserLayout, EmptyClientLaysOutNothing) {
    EXPECT_FALSE(ComputeBrowserLayout(Input(0, 600)));
    EXPECT_FALSE(ComputeBrowserLayout(Input(800, 0)));
    EXPECT_FALSE(ComputeBrowserLayout(Input(-5, 600)));
    EXPECT_TRUE(ComputeBrowserLayout(Input(1, 1)));
}

TEST(BrowserLayout, StatusLineAndUpdateButtonScaleWithDpi) {
    BrowserLayoutInput in = Input(1200, 760);
    in.ApplyDpi(144);
    EXPECT_EQ(in.statusHeight, 45);
    EXPECT_EQ(in.updateButtonWidth, 255);
    EXPECT_EQ(in.updateButtonMargin, 9);
    EXPECT_EQ(in.updateButtonTop, 5);  // 4.5 rounds up, as MulDiv does
    const auto l = ComputeBrowserLayout(in);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->status, (LayoutBox{0, 715, 1200, 45}));
    EXPECT_EQ(l->updateButton, (LayoutBox{1200 - 255 - 9, 5, 255, 36}));
    EXPECT_EQ(l->contentHeight, 760 - 89 - 45);
    // Everything else keeps its pixel size.
    EXPECT_EQ(l->addressEdit, (LayoutBox{20, 58, 1160, 16}));
    EXPECT_EQ(l->leftSplitter.width, 5);

    in.ApplyDpi(96);
    EXPECT_EQ(in.statusHeight, 30);
    EXPECT_EQ(in.updateButtonWidth, 170);
}

TEST(BrowserLayout, ScaleForDpiRoundsLikeMulDiv) {
    EXPECT_EQ(ScaleForDpi(30, 96), 30);
    EXPECT_EQ(ScaleForDpi(30, 120), 38);  // 37.5
    EXPECT_EQ(ScaleForDpi(170, 192), 340);
    EXPECT_EQ(ScaleForDpi(3, 120), 4);    // 3.75
}

struct ClampCase {
    const char* name;
    int clientWidth;
    PaneWidths stored;
    PaneWidths expected;
};

class PaneClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(PaneClamp, Clamps) {
    const ClampCase& c = GetParam();
    EXPECT_EQ(ClampPaneWidths(c.clientWidth, c.stored), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PaneClamp,
    ::testing::Values(
        ClampCase{"fits", 1200, {230, 460}, {230, 460}},
        ClampCase{"tree_floor", 1000, {50, 300}, {100, 300}},
        ClampCase{"tree_leaves_400", 1000, {900, 300}, {600, 270}},
        // W − 400 below 120: the tree may still be 120 but no more.
        ClampCase{"tree_small_window", 450, {300, 300}, {120, 200}},
        ClampCase{"tree_small_window_floor", 450, {90, 300}, {100, 220}},
        ClampCase{"preview_floor", 1000, {230, 10}, {230, 120}},
        ClampCase{"preview_leaves_130", 1000, {230, 900}, {230, 640}},
        // W − x − 130 below 150: the preview may still be 150 but no more.
        ClampCase{"preview_small_window", 300, {230, 460}, {120, 150}},
        ClampCase{"preview_small_window_floor", 300, {230, 100}, {120, 120}}),
    [](const ::testing::TestParamInfo<ClampCase>& info) { return info.param.name; });

TEST(Splitters, LeftSplitterDragsFromTheIssue) {
    // A 1000-pixel window: the tree can be dragged between 100 and 600 (W − 400).
    const PaneWidths stored{230, 460};
    EXPECT_EQ(DragSplitter(BrowserSplitter::Left, 50, 1000, stored).tree, 100);
    EXPECT_EQ(DragSplitter(BrowserSplitter::Left, 900, 1000, stored).tree, 600);
    EXPECT_EQ(DragSplitter(BrowserSplitter::Left, 300, 1000, stored), (PaneWidths{300, 460}));
    // The preview is clamped against the new tree.
    EXPECT_EQ(DragSplitter(BrowserSplitter::Left, 600, 1000, stored), (PaneWidths{600, 270}));
}

TEST(Splitters, RightSplitterSetsPreviewToTheRest) {
    const PaneWidths stored{230, 460};
    // Preview = W − x − 5.
    EXPECT_EQ(DragSplitter(BrowserSplitter::Right, 700, 1000, stored), (PaneWidths{230, 295}));
    EXPECT_EQ(DragSplitter(BrowserSplitter::Right, 950, 1000, stored), (PaneWidths{230, 120}));
    EXPECT_EQ(DragSplitter(BrowserSplitter::Right, 100, 1000, stored), (PaneWidths{230, 640}));
    // Dragging leaves the layout where the pointer is when the clamps allow it.
    BrowserLayoutInput in = Input(1000, 700);
    const PaneWidths moved = DragSplitter(BrowserSplitter::Right, 700, 1000, stored);
    in.treeWidth = moved.tree;
    in.previewWidth = moved.preview;
    const auto l = ComputeBrowserLayout(in);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->rightSplitter.x, 700);
    EXPECT_EQ(l->preview.x, 705);
    EXPECT_EQ(l->preview.width, 295);
}

struct ColumnCase {
    const char* name;
    int listWidth;
    bool custom;
    bool table;
    int expectedName;  // 0: widths left alone
};

class AutoColumns : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(AutoColumns, FitsTheNameColumn) {
    const ColumnCase& c = GetParam();
    const auto widths = FitColumns(c.listWidth, 17, c.custom, c.table);
    if (c.expectedName == 0) {
        EXPECT_FALSE(widths);
        return;
    }
    ASSERT_TRUE(widths);
    EXPECT_EQ(widths->name, c.expectedName);
    EXPECT_EQ(widths->size, 100);
    EXPECT_EQ(widths->modified, 150);
    EXPECT_EQ(widths->imageProperties, 170);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutoColumns,
    ::testing::Values(ColumnCase{"wide", 1000, false, true, 1000 - 420 - 17 - 6},
                      ColumnCase{"name_floor", 400, false, true, 120},
                      ColumnCase{"just_wide_enough", 261, false, true, 120},
                      ColumnCase{"too_narrow", 260, false, true, 0},
                      ColumnCase{"user_sized", 1000, true, true, 0},
                      ColumnCase{"not_table", 1000, false, false, 0}),
    [](const ::testing::TestParamInfo<ColumnCase>& info) { return info.param.name; });

}  // namespace
