#include "main-program/browser/browser_layout.h"

#include <algorithm>
#include <cstdint>

namespace {

// Gaps of the band above the content, measured from the top of the client or from T.
constexpr int kToolbarTop = 5;
constexpr int kDriveBarGapBelowToolbar = 14;   // drive bar at t + 14
constexpr int kDriveBarExtra = 8;              // T grows by the drive bar's height + 8
constexpr int kAddressFrameLeft = 10;
constexpr int kAddressFrameTop = 13;           // relative to T
constexpr int kAddressFrameBottom = 39;
constexpr int kAddressFrameMinRight = 120;
constexpr int kAddressEditLeft = 20;
constexpr int kAddressEditTop = 18;
constexpr int kAddressEditHeight = 16;
constexpr int kSeparatorY = 43;
constexpr int kContentTop = 49;
// The tree leaves at least this much to the list and preview, the preview at least this to the
// list; either may still take its floor when the window is too small for that.
constexpr int kTreeLeaves = 400;
constexpr int kTreeFloorInSmallWindow = 120;
constexpr int kPreviewLeaves = 130;
constexpr int kPreviewFloorInSmallWindow = 150;

int ClampTree(int clientWidth, int tree) {
    return std::min(std::max(clientWidth - kTreeLeaves, kTreeFloorInSmallWindow), std::max(tree, kMinTreeWidth));
}

int ClampPreview(int clientWidth, int clampedTree, int preview) {
    return std::min(std::max(clientWidth - clampedTree - kPreviewLeaves, kPreviewFloorInSmallWindow),
                    std::max(preview, kMinPreviewWidth));
}

}  // namespace

int ScaleForDpi(int value, int dpi) {
    // Rounded to nearest, halves away from zero, as MulDiv does.
    const int64_t product = static_cast<int64_t>(value) * dpi;
    const int64_t half = product >= 0 ? 48 : -48;
    return static_cast<int>((product + half) / 96);
}

void BrowserLayoutInput::ApplyDpi(int dpi) {
    statusHeight = ScaleForDpi(kStatusHeight96, dpi);
    updateButtonWidth = ScaleForDpi(kUpdateButtonWidth96, dpi);
    updateButtonMargin = ScaleForDpi(kUpdateButtonMargin96, dpi);
    updateButtonTop = ScaleForDpi(kUpdateButtonTop96, dpi);
}

PaneWidths ClampPaneWidths(int clientWidth, PaneWidths stored) {
    PaneWidths out;
    out.tree = ClampTree(clientWidth, stored.tree);
    out.preview = ClampPreview(clientWidth, out.tree, stored.preview);
    return out;
}

PaneWidths DragSplitter(BrowserSplitter which, int pointerX, int clientWidth, PaneWidths stored) {
    if (which == BrowserSplitter::Left) {
        stored.tree = pointerX;
    } else {
        stored.preview = clientWidth - pointerX - kSplitterWidth;
    }
    return ClampPaneWidths(clientWidth, stored);
}

std::optional<BrowserLayout> ComputeBrowserLayout(const BrowserLayoutInput& in) {
    const int W = in.clientWidth;
    const int H = in.clientHeight;
    if (W <= 0 || H <= 0) return std::nullopt;

    BrowserLayout out;
    const int t = std::max(in.toolbarHeight, 0);
    out.toolbar = {0, kToolbarTop, W, t};
    out.driveBarShown = in.driveBarShown;
    int T = t;
    if (in.driveBarShown) {
        const int d = std::max(in.driveBarHeight, 0);
        out.driveBar = {0, t + kDriveBarGapBelowToolbar, W, d};
        T += d + kDriveBarExtra;
    }
    out.bandHeight = T;

    const int s = std::max(in.statusHeight, 0);
    out.status = {0, H - s, W, s};
    // The button stands 6 (scaled) from the right edge and is 6 shorter than the line: 3 above it
    // and 3 below.
    out.updateButton = {W - in.updateButtonWidth - in.updateButtonMargin, in.updateButtonTop, in.updateButtonWidth,
                        std::max(s - in.updateButtonMargin, 0)};

    // The frame keeps a minimum width so that the edit inside it never collapses.
    const int frameRight = std::max(W - kAddressFrameLeft, kAddressFrameMinRight);
    out.addressFrame = {kAddressFrameLeft, T + kAddressFrameTop, frameRight - kAddressFrameLeft,
                        kAddressFrameBottom - kAddressFrameTop};
    out.addressEdit = {kAddressEditLeft, T + kAddressEditTop, frameRight - 30, kAddressEditHeight};
    out.separatorLine = {0, T + kSeparatorY, W, 1};

    const int y0 = T + kContentTop;
    const int h = std::max(H - y0 - s, 0);
    out.contentTop = y0;
    out.contentHeight = h;

    const PaneWidths widths = ClampPaneWidths(W, {in.treeWidth, in.previewWidth});
    const int x = widths.tree;
    const int p = widths.preview;
    out.treeWidth = x;
    out.previewWidth = p;

    const int listWidth = std::max(W - x - p - 2 * kSplitterWidth, 0);
    out.tree = {kTreeLeftMargin, y0, std::max(x - kTreeLeftMargin, 1), h};
    out.leftSplitter = {x, y0, kSplitterWidth, h};
    out.list = {x + kSplitterWidth, y0, listWidth, h};
    out.rightSplitter = {x + kSplitterWidth + listWidth, y0, kSplitterWidth, h};
    // The preview takes the rest. In a window narrower than the tree's floor plus the splitters
    // the rest is negative; a window is never given a negative size.
    out.preview = {x + 2 * kSplitterWidth + listWidth, y0, std::max(W - x - 2 * kSplitterWidth - listWidth, 0), h};

    out.headerStrip = {0, 0, W, y0};
    out.treeMargin = {0, y0, kTreeLeftMargin, h};
    return out;
}

std::optional<AutoColumnWidths> FitColumns(int listWidth, int verticalScrollBarWidth, bool columnsCustom,
                                           bool tableView) {
    if (columnsCustom || !tableView || listWidth <= kAutoColumnsMinListWidth) return std::nullopt;
    AutoColumnWidths widths;
    // The three fixed columns take 420; the name gets the rest, less the scroll bar and a margin
    // so that no horizontal scroll bar appears.
    widths.name = std::max(listWidth - (widths.size + widths.modified + widths.imageProperties) -
                               verticalScrollBarWidth - 6,
                           120);
    return widths;
}
