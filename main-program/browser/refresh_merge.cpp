#include "main-program/browser/refresh_merge.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "main-program/browser/folder_reader.h"
#include "main-program/browser/item_sort.h"
#include "main-program/browser/list_items.h"

namespace {

using NameIndex = std::unordered_map<std::wstring, size_t>;

// LowerName, without a call into the system for names that are plain ASCII (most of them): the
// merge folds every name of a folder two or three times, and a system call per name costs
// about a microsecond under Wine. For ASCII the two agree: only A-Z change.
std::wstring FoldName(std::wstring_view name) {
    std::wstring lower(name);
    for (wchar_t& c : lower) {
        if (c >= 0x80) return LowerName(name);
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return lower;
}

// FoldName(name) == folded, without building the folded name when the name is plain ASCII.
bool FoldsTo(std::wstring_view name, std::wstring_view folded) {
    if (name.size() != folded.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        wchar_t c = name[i];
        if (c >= 0x80) return FoldName(name) == folded;
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != folded[i]) return false;
    }
    return true;
}

// FoldName(a) == FoldName(b), likewise.
bool SameFolded(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        wchar_t x = a[i], y = b[i];
        if (x >= 0x80 || y >= 0x80) return FoldName(a) == FoldName(b);
        if (x >= L'A' && x <= L'Z') x = static_cast<wchar_t>(x - L'A' + L'a');
        if (y >= L'A' && y <= L'Z') y = static_cast<wchar_t>(y - L'A' + L'a');
        if (x != y) return false;
    }
    return true;
}

// Rows by lower-case name; the first row of a name wins (a case-sensitive folder, as on a
// Linux share, may hold two names that fold to one).
NameIndex IndexByFoldName(const std::vector<ListItem>& rows, bool skipParent) {
    NameIndex index;
    index.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        if (skipParent && rows[i].isParent) continue;
        index.emplace(FoldName(rows[i].name), i);
    }
    return index;
}

bool SameFile(const ListItem& row, bool isFolder, uint64_t size, uint64_t modified) {
    return row.isFolder == isFolder && row.size == size && row.modified == modified;
}

int FirstWithFoldName(const std::vector<ListItem>& rows, const std::wstring& lower) {
    for (size_t i = 0; i < rows.size(); ++i) {
        if (FoldsTo(rows[i].name, lower)) return static_cast<int>(i);
    }
    return -1;
}

bool ValidRow(const std::vector<ListItem>& rows, int index) {
    return index >= 0 && static_cast<size_t>(index) < rows.size();
}

}  // namespace

bool FolderUnchanged(const std::vector<ListItem>& rows, const std::vector<FolderEntry>& entries) {
    const NameIndex index = IndexByFoldName(rows, true);
    if (entries.size() != index.size()) return false;
    for (const FolderEntry& entry : entries) {
        const auto found = index.find(FoldName(entry.name));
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
        if (ValidRow(rows, index)) snapshot.selected.push_back(FoldName(rows[static_cast<size_t>(index)].name));
    }
    if (ValidRow(rows, place.top)) {
        snapshot.hasTop = true;
        snapshot.top = FoldName(rows[static_cast<size_t>(place.top)].name);
    }
    snapshot.subfolders = SubfolderNames(rows);
    return snapshot;
}

std::vector<std::wstring> SubfolderNames(const std::vector<ListItem>& rows) {
    std::vector<std::wstring> names;
    for (const ListItem& row : rows) {
        if (row.isFolder && !row.isParent) names.push_back(FoldName(row.name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

void CarryOverKnown(const std::vector<ListItem>& oldRows, std::vector<ListItem>& newRows) {
    const NameIndex index = IndexByFoldName(oldRows, false);
    for (ListItem& row : newRows) {
        const auto found = index.find(FoldName(row.name));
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
    if (!selected.empty() && selected.size() <= 16) {
        // A few selected names (the usual case): compare in place instead of folding every name.
        for (size_t i = 0; i < rows.size(); ++i) {
            for (const std::wstring& name : selected) {
                if (FoldsTo(rows[i].name, name)) {
                    place.selected.push_back(static_cast<int>(i));
                    break;
                }
            }
        }
    } else if (!selected.empty()) {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (selected.count(FoldName(rows[i].name))) place.selected.push_back(static_cast<int>(i));
        }
    }
    if (before.hadFocus) {
        place.focused = FirstWithFoldName(rows, FoldName(before.focused.name));
        if (place.focused < 0) {
            place.focused = std::clamp(before.focusedIndex, 0, static_cast<int>(rows.size()) - 1);
            if (!std::binary_search(place.selected.begin(), place.selected.end(), place.focused)) {
                place.selected.insert(std::lower_bound(place.selected.begin(), place.selected.end(), place.focused),
                                      place.focused);
            }
        }
    }
    if (before.hasTop) place.top = FirstWithFoldName(rows, before.top);
    return place;
}

bool PreviewNeedsTick(const RefreshSnapshot& before, const std::vector<ListItem>& rows, int focused) {
    if (!before.hadFocus) return true;
    if (!ValidRow(rows, focused)) return true;
    const ListItem& now = rows[static_cast<size_t>(focused)];
    return now.name != before.focused.name ||
           !SameFile(now, before.focused.isFolder, before.focused.size, before.focused.modified);
}

std::vector<FolderEntry> ShownEntries(const std::vector<ListItem>& rows) {
    std::vector<FolderEntry> shown;
    shown.reserve(rows.size());
    for (const ListItem& row : rows) {
        FolderEntry entry;
        entry.name = row.name;
        entry.size = row.size;
        entry.modified = row.modified;
        entry.isPicture = row.isPicture;
        entry.isFolder = row.isFolder;
        shown.push_back(std::move(entry));
    }
    return shown;
}

static bool IsParentEntry(const FolderEntry& entry) { return entry.isFolder && entry.name == kParentRowName; }

bool EntriesUnchanged(const std::vector<FolderEntry>& shownRows, const std::vector<FolderEntry>& read) {
    // A folder read never lists ".." (ReadFolder leaves it out); the shown rows may.
    std::vector<FolderEntry> withoutParent;
    const std::vector<FolderEntry>* shownPtr = &shownRows;
    if (std::any_of(shownRows.begin(), shownRows.end(), IsParentEntry)) {
        withoutParent.reserve(shownRows.size());
        for (const FolderEntry& e : shownRows) {
            if (!IsParentEntry(e)) withoutParent.push_back(e);
        }
        shownPtr = &withoutParent;
    }
    const std::vector<FolderEntry>& shown = *shownPtr;
    if (shown.size() != read.size()) return false;
    // Both usually come in the same order (the reading order, when the list is sorted by name):
    // then one pass decides without folding a single name.
    bool sameOrder = true;
    for (size_t i = 0; i < shown.size() && sameOrder; ++i) {
        const FolderEntry& a = shown[i];
        const FolderEntry& b = read[i];
        sameOrder = a.name == b.name;
        if (sameOrder && (a.isFolder != b.isFolder || a.size != b.size || a.modified != b.modified)) return false;
    }
    if (sameOrder) return true;
    std::unordered_map<std::wstring, size_t> index;
    index.reserve(shown.size());
    for (size_t i = 0; i < shown.size(); ++i) index.emplace(FoldName(shown[i].name), i);
    if (index.size() != shown.size()) return false;
    for (const FolderEntry& entry : read) {
        const auto found = index.find(FoldName(entry.name));
        if (found == index.end()) return false;
        const FolderEntry& old = shown[found->second];
        if (old.name != entry.name || old.isFolder != entry.isFolder || old.size != entry.size ||
            old.modified != entry.modified) {
            return false;
        }
    }
    return true;
}

FolderReading ReadFolderForRefresh(uint64_t generation, const std::wstring& folder, bool includeHidden,
                                   const std::vector<FolderEntry>& shown, int sortColumn, bool sortAscending) {
    FolderReading reading;
    reading.generation = generation;
    reading.folder = folder;
    reading.sortColumn = sortColumn;
    reading.sortAscending = sortAscending;
    std::vector<FolderEntry> entries;
    ReadFolder(folder, includeHidden, entries);
    if (EntriesUnchanged(shown, entries)) {
        reading.unchanged = true;
        return reading;
    }
    reading.rows = BuildItems(folder, entries);
    SortItems(reading.rows, sortColumn, sortAscending);
    reading.carryFrom = CarryOverMap(shown, reading.rows);
    reading.shownCount = shown.size();
    return reading;
}

std::vector<int32_t> CarryOverMap(const std::vector<FolderEntry>& shown, const std::vector<ListItem>& rows) {
    std::unordered_map<std::wstring, size_t> index;
    index.reserve(shown.size());
    for (size_t i = 0; i < shown.size(); ++i) index.emplace(FoldName(shown[i].name), i);
    std::vector<int32_t> map(rows.size(), -1);
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto found = index.find(FoldName(rows[i].name));
        if (found == index.end()) continue;
        const FolderEntry& old = shown[found->second];
        if (rows[i].isFolder == old.isFolder && rows[i].size == old.size && rows[i].modified == old.modified) {
            map[i] = static_cast<int32_t>(found->second);
        }
    }
    return map;
}

namespace {

// The steps after the rows are built: place, carry over, sort when needed, place again.
// Takes over what CarryOverKnown would, from the rows the map names. False (nothing taken over)
// when the map does not fit the old rows any more: they were re-sorted or replaced meanwhile.
bool CarryOverByMap(const std::vector<ListItem>& oldRows, size_t shownCount, const std::vector<int32_t>& map,
                    std::vector<ListItem>& newRows) {
    if (shownCount != oldRows.size() || map.size() != newRows.size()) return false;
    for (size_t i = 0; i < newRows.size(); ++i) {
        const int32_t from = map[i];
        if (from < 0) continue;
        if (static_cast<size_t>(from) >= oldRows.size()) return false;
        const ListItem& old = oldRows[static_cast<size_t>(from)];
        const ListItem& row = newRows[i];
        if (old.isFolder != row.isFolder || old.size != row.size || old.modified != row.modified ||
            !SameFolded(old.name, row.name)) {
            return false;
        }
    }
    for (size_t i = 0; i < newRows.size(); ++i) {
        if (map[i] < 0) continue;
        const ListItem& old = oldRows[static_cast<size_t>(map[i])];
        ListItem& row = newRows[i];
        row.infoText = old.infoText;
        row.width = old.width;
        row.height = old.height;
        row.infoRequested = !row.infoText.empty();
        row.thumbSlot = old.thumbSlot;
        row.thumbRequested = row.thumbSlot >= 0;
    }
    return true;
}

RefreshOutcome MergeBuiltRows(const std::vector<ListItem>& oldRows, const ListPlace& place,
                              std::vector<ListItem>&& rows, bool sortNeeded, int sortColumn, bool sortAscending,
                              const std::vector<int32_t>* map = nullptr, size_t shownCount = 0) {
    RefreshOutcome outcome;
    outcome.changed = true;
    const RefreshSnapshot before = TakeRefreshSnapshot(oldRows, place);
    outcome.rows = std::move(rows);
    // Known picture sizes are carried over before sorting, so that a list sorted by picture
    // size is in that order at once; sorting first would leave it in name order with nothing
    // left to trigger a re-sort, as the carried-over rows ask for no new information.
    if (!map || !CarryOverByMap(oldRows, shownCount, *map, outcome.rows)) CarryOverKnown(oldRows, outcome.rows);
    if (sortNeeded) SortItems(outcome.rows, sortColumn, sortAscending);
    outcome.place = PlaceAfterRefresh(before, outcome.rows);
    outcome.subfoldersChanged = SubfolderNames(outcome.rows) != before.subfolders;
    outcome.previewTick = PreviewNeedsTick(before, outcome.rows, outcome.place.focused);
    return outcome;
}

}  // namespace

RefreshOutcome MergeReading(const std::vector<ListItem>& oldRows, const ListPlace& place, FolderReading&& reading,
                            int sortColumn, bool sortAscending) {
    const bool sortNeeded = sortColumn == kColumnInfo || sortColumn != reading.sortColumn ||
                            sortAscending != reading.sortAscending;
    return MergeBuiltRows(oldRows, place, std::move(reading.rows), sortNeeded, sortColumn, sortAscending,
                          &reading.carryFrom, reading.shownCount);
}

RefreshOutcome MergeRefresh(const std::wstring& folder, const std::vector<ListItem>& oldRows, const ListPlace& place,
                            const std::vector<FolderEntry>& entries, int sortColumn, bool sortAscending) {
    if (FolderUnchanged(oldRows, entries)) return RefreshOutcome{};
    return MergeBuiltRows(oldRows, place, BuildItems(folder, entries), true, sortColumn, sortAscending);
}

int RestoredTopRow(int row, int savedOffset) { return std::max(row - savedOffset, 0); }

int ListModeColumnShift(int savedTop, int currentTop, int clientHeight, int rowHeight) {
    const int perColumn = rowHeight > 0 ? std::max(1, clientHeight / rowHeight) : 1;
    return savedTop / perColumn - currentTop / perColumn;
}
