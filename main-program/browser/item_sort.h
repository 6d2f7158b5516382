#pragma once
// The file list's sort order and what a click on a column header does to it.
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

struct SortState {
    int column = kColumnName;
    bool ascending = true;
};

// A click on a header: the sort column flips direction; another column becomes the sort column,
// ascending for the name and descending for the other three. Clicks outside 0..3 change nothing.
SortState SortAfterClick(SortState current, int clickedColumn);
