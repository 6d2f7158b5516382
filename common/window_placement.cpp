/*
 * Saves and restores a window's normal rectangle and maximised state, and checks a saved rectangle
 * against the current monitors' work areas before it is used. The saved rectangles are in
 * workspace coordinates, as GetWindowPlacement reports them, so the monitor areas are shifted to
 * match.
 */
#include "common/window_placement.h"

namespace {

BOOL CALLBACK CollectWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(monitor, &info)) reinterpret_cast<std::vector<RECT>*>(data)->push_back(info.rcWork);
    return TRUE;
}

}  // namespace

bool ReadPlacement(HWND hwnd, SavedPlacement& placement) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    if (!GetWindowPlacement(hwnd, &wp)) return false;
    placement.normal = wp.rcNormalPosition;
    // A window minimised from the maximised state counts as maximised, so it reopens maximised
    // rather than minimised.
    placement.maximized = wp.showCmd == SW_SHOWMAXIMIZED ||
                          (wp.showCmd == SW_SHOWMINIMIZED && (wp.flags & WPF_RESTORETOMAXIMIZED) != 0);
    return true;
}

bool ApplyPlacement(HWND hwnd, const SavedPlacement& placement) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    // Only normal or maximised is applied, so a restored window never opens minimised.
    wp.showCmd = placement.maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    wp.rcNormalPosition = placement.normal;
    return SetWindowPlacement(hwnd, &wp) != FALSE;
}

bool PlacementVisible(const RECT& rect, const std::vector<RECT>& workAreas) {
    RECT probe = rect;
    // IntersectRect reports no intersection for an empty rectangle, so an empty or inverted one is
    // widened to one pixel and can still be found on a monitor.
    if (probe.right <= probe.left) probe.right = probe.left + 1;
    if (probe.bottom <= probe.top) probe.bottom = probe.top + 1;
    for (const RECT& area : workAreas) {
        RECT common;
        if (IntersectRect(&common, &probe, &area)) return true;
    }
    return false;
}

std::vector<RECT> MonitorWorkAreas() {
    std::vector<RECT> areas;
    EnumDisplayMonitors(nullptr, nullptr, CollectWorkArea, reinterpret_cast<LPARAM>(&areas));
    // Workspace coordinates start at the primary monitor's work area instead of its corner.
    MONITORINFO primary{};
    primary.cbSize = sizeof(primary);
    if (GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &primary)) {
        // With a 40-pixel taskbar along the top of the primary monitor, dx is 0 and dy is 40, so
        // every area moves up by 40 to line up with workspace coordinates.
        const LONG dx = primary.rcWork.left - primary.rcMonitor.left;
        const LONG dy = primary.rcWork.top - primary.rcMonitor.top;
        for (RECT& area : areas) OffsetRect(&area, -dx, -dy);
    }
    return areas;
}

bool PlacementOnSomeMonitor(const RECT& rect) { return PlacementVisible(rect, MonitorWorkAreas()); }
