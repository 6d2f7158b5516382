#pragma once
// The file list's sort order and what a click on a column header does to it.
#include <cstdint>
#include <string>
#include <vector>

#include "main-program/browser/list_item.h"

// Columns of the table view.
enum ListColumn : int { kColumnName = 0, kColumnSize = 1, kColumnModified = 2, kColumnInfo = 3, kColumnCount = 4 };

// True when row a is shown before row b: ".." first, then folders, then the column's value
// (size, time, or picture area with unknown areas last in both directions; the name column
// and unknown columns compare nothing), ties broken by the shell's logical name order; the
// direction applies to the column value and the name tie-break alike.
bool RowBefore(const ListItem& a, const ListItem& b, int column, bool ascending);

// Stable sort by RowBefore: rows that compare equal keep their order. The caller repairs
// whatever refers to rows by index (thumbnail slots) afterwards.
void SortItems(std::vector<ListItem>& rows, int column, bool ascending);

// The shell's logical order (StrCmpLogicalW) of the names as one number per name: ranks[i] is
// the place of names[i], equal names (as the shell compares them) share a rank. Each name is
// turned once into a key of character weights and number values that sorts like the shell's
// comparison, so sorting costs cheap key comparisons instead of n log n calls of the shell's
// function (slow under Wine). The result is then checked pair by pair against StrCmpLogicalW
// itself (n − 1 calls); where the key disagrees with it (a platform whose comparison is not the
// one modelled), the names are sorted with StrCmpLogicalW directly, so the order is always the
// shell's.
std::vector<uint32_t> LogicalNameRanks(const std::vector<const std::wstring*>& names);

// The order that LogicalNameRanks computed for the last call on this thread came from the key
// (true) or from the direct StrCmpLogicalW fallback (false); for tests and benchmarks.
bool LastRanksCameFromKeys();

struct SortState {
    int column = kColumnName;
    bool ascending = true;
};

// A click on a header: the sort column flips direction; another column becomes the sort column,
// ascending for the name and descending for the other three. Clicks outside 0..3 change nothing.
SortState SortAfterClick(SortState current, int clickedColumn);
