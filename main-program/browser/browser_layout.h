#pragma once
// Where the browser's child windows go for a given client size: plain arithmetic, so that the
// window procedure only moves windows and the rules can be checked without a window.
//
// Top to bottom: the main toolbar, the drive bar (when there are drives), the address frame with
// its edit, a separator line, then the content row (tree | splitter | list | splitter | preview)
// down to the status line. Distances are client pixels; only the status line and its update
// button grow with the DPI, everything else keeps its pixel size.
#include <optional>

struct LayoutBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    friend bool operator==(const LayoutBox&, const LayoutBox&) = default;
};

// The pixel sizes at 96 DPI that scale with the window's DPI.
inline constexpr int kStatusHeight96 = 30;
inline constexpr int kUpdateButtonWidth96 = 170;
inline constexpr int kUpdateButtonMargin96 = 6;  // from the status line's right edge
inline constexpr int kUpdateButtonTop96 = 3;
// Fixed pixel sizes.
inline constexpr int kSplitterWidth = 5;
inline constexpr int kTreeLeftMargin = 6;
inline constexpr int kMinTreeWidth = 100;         // what the user can drag the tree down to
inline constexpr int kMinPreviewWidth = 120;      // what the user can drag the preview down to
inline constexpr int kAutoColumnsMinListWidth = 260;

// value × dpi / 96, rounded to nearest like MulDiv.
int ScaleForDpi(int value, int dpi);

struct BrowserLayoutInput {
    int clientWidth = 0;
    int clientHeight = 0;
    int toolbarHeight = 0;     // the main toolbar's button height
    bool driveBarShown = false;
    int driveBarHeight = 0;    // its button height; ignored while it is hidden
    // DPI-scaled sizes; the defaults are those at 96 DPI (see ForDpi).
    int statusHeight = kStatusHeight96;
    int updateButtonWidth = kUpdateButtonWidth96;
    int updateButtonMargin = kUpdateButtonMargin96;
    int updateButtonTop = kUpdateButtonTop96;
    // The stored splitter positions (settings TreeWidth and PreviewWidth, or the last drag).
    int treeWidth = 0;
    int previewWidth = 0;

    // Sets the DPI-scaled sizes for the window's DPI.
    void ApplyDpi(int dpi);
};

struct BrowserLayout {
    LayoutBox toolbar;
    LayoutBox driveBar;             // zero-sized while hidden
    bool driveBarShown = false;
    int bandHeight = 0;             // T: the toolbar, plus the drive bar and its gap when shown
    LayoutBox addressFrame;         // the rounded frame the main window paints
    LayoutBox addressEdit;
    LayoutBox separatorLine;        // one pixel high, across the client
    int contentTop = 0;
    int contentHeight = 0;
    LayoutBox tree;
    LayoutBox leftSplitter;
    LayoutBox list;
    LayoutBox rightSplitter;
    LayoutBox preview;
    LayoutBox status;
    LayoutBox updateButton;         // in the status window's own coordinates
    // Repainted after every layout: the band above the content and the margin left of the tree.
    LayoutBox headerStrip;
    LayoutBox treeMargin;
    // The splitter positions after clamping; the browser stores these back.
    int treeWidth = 0;
    int previewWidth = 0;
};

// Nothing when the client area is empty in either direction (minimised window).
std::optional<BrowserLayout> ComputeBrowserLayout(const BrowserLayoutInput& in);

struct PaneWidths {
    int tree = 0;
    int preview = 0;
    friend bool operator==(const PaneWidths&, const PaneWidths&) = default;
};

// The tree may not leave less than 400 pixels to the rest (yet is allowed 120 in any window) and
// never goes below 100; the preview may not leave less than 130 to the list (yet is allowed 150)
// and never goes below 120. The preview's limit depends on the clamped tree.
PaneWidths ClampPaneWidths(int clientWidth, PaneWidths stored);

enum class BrowserSplitter { Left, Right };

// A splitter dragged to pointerX (main-window client coordinates): the left one sets the tree's
// width to x, the right one the preview's to W − x − splitter width; then both are clamped.
PaneWidths DragSplitter(BrowserSplitter which, int pointerX, int clientWidth, PaneWidths stored);

// Column widths the table view gets while the user has not sized columns himself.
struct AutoColumnWidths {
    int name = 0;
    int size = 100;
    int modified = 150;
    int imageProperties = 170;
};

// Nothing when the widths are to be left alone: the user sized the columns, the view is not the
// table, or the list is too narrow (260 pixels or less) for the fit to mean anything.
std::optional<AutoColumnWidths> FitColumns(int listWidth, int verticalScrollBarWidth, bool columnsCustom,
                                           bool tableView);
