#pragma once
// A top-level window's size and place kept between runs, and given back only where a monitor
// still shows it.
#include <windows.h>

#include <vector>

struct SavedPlacement {
    // The restored (not maximised) rectangle in workspace coordinates, as GetWindowPlacement gives
    // it; only SetWindowPlacement reads it the same way.
    RECT normal{};
    bool maximized = false;
};

// The window's placement now. A window minimised from the maximised state counts as maximised.
bool ReadPlacement(HWND hwnd, SavedPlacement& placement);
// Gives the window the saved placement and shows it (maximised or normal).
bool ApplyPlacement(HWND hwnd, const SavedPlacement& placement);

// True when the rectangle shares at least one pixel with one of the work areas. A rectangle with
// no area counts as shown when its corner lies in a work area.
bool PlacementVisible(const RECT& rect, const std::vector<RECT>& workAreas);
// The work areas of the monitors, in workspace coordinates (shifted as the primary monitor's work
// area is against its screen rectangle), the coordinates a saved placement uses.
std::vector<RECT> MonitorWorkAreas();
// PlacementVisible against the monitors attached now.
bool PlacementOnSomeMonitor(const RECT& rect);
