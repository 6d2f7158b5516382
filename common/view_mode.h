#pragma once
// How the browser shows a folder's rows. The numbers are the ones stored in the settings.

enum class ViewMode : int {
    Table = 0,
    List = 1,
    Thumbnails = 2,
};

// A stored number as a mode; anything unknown is the table.
constexpr ViewMode ViewModeFromStored(long long stored) {
    return stored == 1 ? ViewMode::List : stored == 2 ? ViewMode::Thumbnails : ViewMode::Table;
}
constexpr int StoredViewMode(ViewMode mode) { return static_cast<int>(mode); }
