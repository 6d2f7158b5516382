#pragma once
// Keyboard movement in the thumbnail view: left and right go through the rows in display order
// (not to the spatial neighbour), and Shift with the movement keys selects a range from an anchor.

// The row a key moves to from the focused row (-1: none, which counts as row 0), clamped to the
// list. perRow and perPage are at least 1. Returns -1 for keys that do not move.
int ThumbKeyTarget(unsigned key, int focused, int count, int perRow, int perPage);
// Rows in one line and in one page of the icon view.
int ThumbRowsPerLine(int clientWidth, int horizontalSpacing);
int ThumbRowsPerPage(int clientWidth, int clientHeight, int horizontalSpacing, int verticalSpacing);
