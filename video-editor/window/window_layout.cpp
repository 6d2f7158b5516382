/*
 * Computes every rectangle of the main window and of the sections panel in pixels. Each size is
 * given in design units and multiplied by the DPI scale. LayoutMainWindow splits the client area
 * into a left column (canvas, timeline, frame button) and a right column, where the files,
 * sections and convert panels stack from top to bottom. LayoutSections walks the section table and
 * gives one rectangle for each control part and each section box, plus the total content height.
 * ClampScroll bounds the scroll offset against that content height.
 */
#include "video-editor/window/window_layout.h"

#include <algorithm>
#include <cmath>

namespace {

// Units are rounded to whole pixels: at scale 1.5, 26 units give 39 pixels.
int S(float scale, double units) { return static_cast<int>(std::lround(units * scale)); }

int RowHeight(RowKind kind, int lines, float scale) {
    switch (kind) {
    case RowKind::Check: return S(scale, 26);
    case RowKind::Button: return S(scale, 30);
    case RowKind::Edit:
    case RowKind::Number:
    case RowKind::Combo:
    case RowKind::Radios: return S(scale, 26);
    case RowKind::Colour: return S(scale, 28);
    case RowKind::Track: return S(scale, 26);
    case RowKind::PathButton: return S(scale, 30);
    case RowKind::Hint:
    // Text rows take 16 units per line plus 2, so a three-line hint at scale 1 is 50 pixels tall.
    case RowKind::Readout: return S(scale, 16.0 * lines + 2);
    }
    return S(scale, 26);
}

}  // namespace

int RightColumnWidth(float scale) { return S(scale, 540); }

MainLayout LayoutMainWindow(int clientWidth, int clientHeight, int statusHeight, float scale, int timelineHeight,
                            int filesHeight, int convertHeight) {
    MainLayout l{};
    const int m = S(scale, 8);
    const int p = RightColumnWidth(scale);
    const int bottom = clientHeight - statusHeight - m;
    // Three margins are subtracted: the left edge, the gap between columns and the right edge.
    // With client width 1200 at scale 1, this gives 1200 − 24 − 540 = 636, never less than 100.
    const int left = std::max(100, clientWidth - 3 * m - p);
    // Below the canvas go the timeline, a margin and 36 units for the frame-button strip.
    const int canvasHeight = std::max(50, bottom - S(scale, 36) - timelineHeight - m);
    l.canvas = {m, m, m + left, m + canvasHeight};
    // The timeline starts exactly at the canvas's bottom edge, with no gap.
    l.timeline = {m, l.canvas.bottom, m + left, l.canvas.bottom + timelineHeight};
    const int bx = m + S(scale, 4);
    const int by = l.timeline.bottom + S(scale, 4);
    l.frameButton = {bx, by, bx + S(scale, 260), by + S(scale, 30)};
    // The right column starts one margin right of the left area.
    const int x = left + 2 * m;
    l.filesPanel = {x, m, x + p, m + filesHeight};
    // The convert panel is anchored to the bottom of the client area.
    l.convertPanel = {x, bottom - convertHeight, x + p, bottom};
    const int top = l.filesPanel.bottom + m;
    // The sections panel fills the space between the other two panels. It stays at least 50 units
    // tall even if it then overlaps the convert panel.
    const int end = std::max<int>(top + S(scale, 50), l.convertPanel.top - m);
    l.sectionsPanel = {x, top, x + p, end};
    return l;
}

// Coordinates are relative to the sections panel's scrolling content, starting at its top.
SectionsLayout LayoutSections(int panelWidth, float scale) {
    SectionsLayout out;
    const int inset = S(scale, 12);
    const int gap = S(scale, 6);
    const int labelWidth = S(scale, 180);
    const int boxLeft = S(scale, 4);
    // Section boxes are at least 100 units wide, however narrow the panel.
    const int boxRight = std::max(boxLeft + S(scale, 100), panelWidth - S(scale, 4));
    int y = S(scale, 6);
    for (const Section& section : EditSections()) {
        const int top = y;
        // The first row sits 24 units below the box top, leaving room for the section title.
        int rowY = top + S(scale, 24);
        const int left = boxLeft + inset;
        const int right = boxRight - inset;
        for (const SectionRow& row : section.rows) {
            const int h = RowHeight(row.kind, row.lines, scale);
            // A height of −1 means the row's own height. Combos pass 300 units, which becomes the
            // drop-down list's open height.
            auto place = [&](RowPart part, int x0, int x1, int choice = 0, int height = -1) {
                out.controls.push_back({&row, part, choice, {x0, rowY, x1, rowY + (height < 0 ? h : height)}});
            };
            const int fieldLeft = left + labelWidth;
            switch (row.kind) {
            case RowKind::Check:
            case RowKind::Hint:
            case RowKind::Readout: place(RowPart::Main, left, right); break;
            case RowKind::Button: place(RowPart::Main, left, std::min(right, left + S(scale, 320))); break;
            case RowKind::Edit:
                place(RowPart::Label, left, fieldLeft);
                place(RowPart::Main, fieldLeft, right);
                break;
            case RowKind::Combo:
                place(RowPart::Label, left, fieldLeft);
                place(RowPart::Main, fieldLeft, right, 0, S(scale, 300));  // the drop-down's height
                break;
            case RowKind::Number:
                place(RowPart::Label, left, fieldLeft);
                place(RowPart::Main, fieldLeft, fieldLeft + S(scale, 100));
                place(RowPart::Unit, fieldLeft + S(scale, 106), fieldLeft + S(scale, 166));
                break;
            case RowKind::Colour:
                place(RowPart::Label, left, fieldLeft);
                place(RowPart::Main, fieldLeft, fieldLeft + S(scale, 120));
                break;
            case RowKind::Track:
                place(RowPart::Label, left, fieldLeft);
                place(RowPart::Main, fieldLeft, right - S(scale, 52));
                place(RowPart::ValueLabel, right - S(scale, 48), right);
                break;
            case RowKind::Radios: {
                place(RowPart::Label, left, fieldLeft);
                // The three radios split the field into equal thirds, and any pixels left by the
                // division fall at the right.
                const int w = (right - fieldLeft) / 3;
                for (int i = 0; i < 3; ++i) place(RowPart::Main, fieldLeft + i * w, fieldLeft + (i + 1) * w, i);
                break;
            }
            case RowKind::PathButton:
                place(RowPart::Label, left, fieldLeft);
                // The path edit is kept 26 units tall inside a 30-unit row, while the button takes
                // the full row height.
                place(RowPart::Main, fieldLeft, right - S(scale, 96), 0, S(scale, 26));
                place(RowPart::Second, right - S(scale, 90), right);
                break;
            }
            rowY += h + gap;
        }
        // The trailing row gap is removed, and the box closes 10 units below the last row.
        const int bottom = rowY - gap + S(scale, 10);
        out.sections.push_back({&section, {boxLeft, top, boxRight, bottom}});
        y = bottom + S(scale, 10);
    }
    // The content height includes the 10 units after the last box. ClampScroll takes it as the
    // content height.
    out.contentHeight = y;
    return out;
}

// The offset is kept between 0 and the hidden height. Content of 900 in a 600 view allows 0 to
// 300, and content shorter than the view allows only 0.
int ClampScroll(int offset, int contentHeight, int visibleHeight) {
    return std::clamp(offset, 0, std::max(0, contentHeight - visibleHeight));
}
