#include "main-program/browser/item_sort.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>

namespace {

template <typename T>
int Compare(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

uint64_t Area(const ListItem& row) { return static_cast<uint64_t>(row.width) * row.height; }

}  // namespace

bool RowBefore(const ListItem& a, const ListItem& b, int column, bool ascending) {
    if (a.isParent != b.isParent) return a.isParent;
    if (a.isFolder != b.isFolder) return a.isFolder;
    int c = 0;
    switch (column) {
        case kColumnSize:
            c = Compare(a.size, b.size);
            break;
        case kColumnModified:
            c = Compare(a.modified, b.modified);
            break;
        case kColumnInfo: {
            const uint64_t areaA = Area(a), areaB = Area(b);
            // Pictures whose size is not known yet gather at the end whichever way the
            // column is sorted, so the known ones are never pushed off the top.
            if ((areaA == 0) != (areaB == 0)) return areaA != 0;
            c = Compare(areaA, areaB);
            break;
        }
        default:
            break;
    }
    if (c == 0) c = StrCmpLogicalW(a.name.c_str(), b.name.c_str());
    return ascending ? c < 0 : c > 0;
}

void SortItems(std::vector<ListItem>& rows, int column, bool ascending) {
    const auto before = [column, ascending](const ListItem& a, const ListItem& b) {
        return RowBefore(a, b, column, ascending);
    };
    // Every navigation sorts rows that arrive already in name order; one pass proves it and
    // saves the n log n logical comparisons (which are slow) of a full stable sort.
    if (std::is_sorted(rows.begin(), rows.end(), before)) return;
    std::stable_sort(rows.begin(), rows.end(), before);
}

SortState SortAfterClick(SortState current, int clickedColumn) {
    if (clickedColumn < 0 || clickedColumn >= kColumnCount) return current;
    if (clickedColumn == current.column) return SortState{current.column, !current.ascending};
    return SortState{clickedColumn, clickedColumn == kColumnName};
}
