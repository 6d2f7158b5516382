#pragma once
// Where the main window's parts go: the left area (canvas, timeline, frame button), the right
// column of three panels, and the rows of the edit sections inside the scrolling panel. Plain
// geometry over the client size and the DPI scale.
#include <windows.h>

#include <vector>

#include "video-editor/window/section_table.h"

struct MainLayout {
    RECT canvas;
    RECT timeline;
    RECT frameButton;
    RECT filesPanel;
    RECT sectionsPanel;
    RECT convertPanel;
};

// client: the main window's client size; statusHeight: the status bar's height; scale: dpi / 96;
// timelineHeight: the timeline's height; filesHeight and convertHeight: the fixed heights of the
// top and bottom panels of the right column.
MainLayout LayoutMainWindow(int clientWidth, int clientHeight, int statusHeight, float scale, int timelineHeight,
                            int filesHeight, int convertHeight);

// The right column's width.
int RightColumnWidth(float scale);

// One control of a section row, placed in the inner panel.
enum class RowPart { Label, Main, Second, Unit, ValueLabel };
struct PlacedControl {
    const SectionRow* row;
    RowPart part;
    int choice;  // the radio button's index for Radios, else 0
    RECT rect;
};
struct PlacedSection {
    const Section* section;
    RECT box;  // the group box
};
struct SectionsLayout {
    std::vector<PlacedSection> sections;
    std::vector<PlacedControl> controls;
    int contentHeight = 0;
};

// The sections laid out top to bottom in an inner panel of the given width.
SectionsLayout LayoutSections(int panelWidth, float scale);

// The scroll offset kept within 0..max(0, content - visible).
int ClampScroll(int offset, int contentHeight, int visibleHeight);
