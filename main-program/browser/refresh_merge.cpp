#include "main-program/browser/refresh_merge.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "main-program/browser/item_sort.h"
#include "main-program/browser/list_items.h"

namespace {

using NameIndex = std::unordered_map<std::wstring, size_t>;

// Rows by lower-case name; the first row of a name wins (a case-sensitive folder, as on a
// Linux share, may hold two names that fold to one).
NameIndex IndexByLowerName(const std::vector<ListItem>& rows, bool skipParent) {
    NameIndex index;
    index.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        if (skipParent && rows[i].isParent) continue;
        index.emplace(LowerName(rows[i].name), i);
    }
    return index;
}

bool SameFile(const ListItem& row, bool isFolder, uint64_t size, uint64_t modified) {
    return row.isFolder == isFolder && row.size == size && row.modified == modified;
}

int FirstWithLowerName(const std::vector<ListItem>& rows, const std::wstring& lower) {
    for (size_t i = 0; i < rows.size(); ++i) {
        if (LowerName(rows[i].name) == lower) return static_cast<int>(i);
    }
    return -1;
}

bool ValidRow(const std::vector<ListItem>& rows, int index) {
    return index >= 0 && static_cast<size_t>(index) < rows.size();
}

}  // namespace

bool FolderUnchanged(const std::vector<ListItem>& rows, const std::vector<FolderEntry>& entries) {
    const NameIndex index = IndexByLowerName(rows, true);
    if (entries.size() != index.size()) return false;
    for (const FolderEntry& entry : entries) {
        const auto found = index.find(LowerName(entry.name));
        if (found == index.end()) return false;
        const ListItem& row = rows[found->second];
        if (!SameFile(row, entry.isFolder, entry.size, entry.modified)) return false;
        // A change of case only ("IMG.JPG" renamed to "img.jpg") is still a change: the list
        // would otherwise go on showing a name that no longer exists. Comparing exactly also
        // means no two entries can both count against one row.
        if (row.name != entry.name) return false;
    }
    return true;
}

RefreshSnapshot TakeRefreshSnapshot(const std::vector<ListItem>& rows, const ListPlace& place) {
    RefreshSnapshot snapshot;
    if (ValidRow(rows, place.focused)) {
        snapshot.hadFocus = true;
        snapshot.focusedIndex = place.focused;
        snapshot.focused = rows[static_cast<size_t>(place.focused)];
    }
    for (int index : place.selected) {
        if (ValidRow(rows, index)) snapshot.selected.push_back(LowerName(rows[static_cast<size_t>(index)].name));
    }
    if (ValidRow(rows, place.top)) {
        snapshot.hasTop = true;
        snapshot.top = LowerName(rows[static_cast<size_t>(place.top)].name);
    }
    snapshot.subfolders = SubfolderNames(rows);
    return snapshot;
}

std::vector<std::wstring> SubfolderNames(const std::vector<ListItem>& rows) {
    std::vector<std::wstring> names;
    for (const ListItem& row : rows) {
        if (row.isFolder && !row.isParent) names.push_back(LowerName(row.name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

void CarryOverKnown(const std::vector<ListItem>& oldRows, std::vector<ListItem>& newRows) {
    const NameIndex index = IndexByLowerName(oldRows, false);
    for (ListItem& row : newRows) {
        const auto found = index.find(LowerName(row.name));
        if (found == index.end()) continue;
        const ListItem& old = oldRows[found->second];
        if (!SameFile(old, row.isFolder, row.size, row.modified)) continue;
        row.infoText = old.infoText;
        row.width = old.width;
        row.height = old.height;
        row.infoRequested = !row.infoText.empty();
        row.thumbSlot = old.thumbSlot;
        row.thumbRequested = row.thumbSlot >= 0;
    }
}

RefreshPlacement PlaceAfterRefresh(const RefreshSnapshot& before, const std::vector<ListItem>& rows) {
    RefreshPlacement place;
    if (rows.empty()) return place;
    const std::unordered_set<std::wstring> selected(before.selected.begin(), before.selected.end());
    if (!selected.empty()) {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (selected.count(LowerName(rows[i].name))) place.selected.push_back(static_cast<int>(i));
        }
    }
    if (before.hadFocus) {
        place.focused = FirstWithLowerName(rows, LowerName(before.focused.name));
        if (place.focused < 0) {
            place.focused = std::clamp(before.focusedIndex, 0, static_cast<int>(rows.size()) - 1);
            if (!std::binary_search(place.selected.begin(), place.selected.end(), place.focused)) {
                place.selected.insert(std::lower_bound(place.selected.begin(), place.selected.end(), place.focused),
                                      place.focused);
            }
        }
    }
    if (before.hasTop) place.top = FirstWithLowerName(rows, before.top);
    return place;
}

bool PreviewNeedsTick(const RefreshSnapshot& before, const std::vector<ListItem>& rows, int focused) {
    if (!before.hadFocus) return true;
    if (!ValidRow(rows, focused)) return true;
    const ListItem& now = rows[static_cast<size_t>(focused)];
    return now.name != before.focused.name ||
           !SameFile(now, before.focused.isFolder, before.focused.size, before.focused.modified);
}

RefreshOutcome MergeRefresh(const std::wstring& folder, const std::vector<ListItem>& oldRows, const ListPlace& place,
                            const std::vector<FolderEntry>& entries, int sortColumn, bool sortAscending) {
    RefreshOutcome outcome;
    if (FolderUnchanged(oldRows, entries)) return outcome;
    outcome.changed = true;
    const RefreshSnapshot before = TakeRefreshSnapshot(oldRows, place);
    outcome.rows = BuildItems(folder, entries);
    // Known picture sizes are carried over before sorting, so that a list sorted by picture
    // size is in that order at once; sorting first would leave it in name order with nothing
    // left to trigger a re-sort, as the carried-over rows ask for no new information.
    CarryOverKnown(oldRows, outcome.rows);
    SortItems(outcome.rows, sortColumn, sortAscending);
    outcome.place = PlaceAfterRefresh(before, outcome.rows);
    outcome.subfoldersChanged = SubfolderNames(outcome.rows) != before.subfolders;
    outcome.previewTick = PreviewNeedsTick(before, outcome.rows, outcome.place.focused);
    return outcome;
}

int RestoredTopRow(int row, int savedOffset) { return std::max(row - savedOffset, 0); }

int ListModeColumnShift(int savedTop, int currentTop, int clientHeight, int rowHeight) {
    const int perColumn = rowHeight > 0 ? std::max(1, clientHeight / rowHeight) : 1;
    return savedTop / perColumn - currentTop / perColumn;
}
