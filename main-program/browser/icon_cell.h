#pragma once
// Small icons of the file list: an icon drawn at a fixed size into a larger transparent cell,
// so that every type's icon has the same size and place whatever size the shell handed out.
#include <windows.h>

// A 32-bit bitmap of cellWidth x cellHeight, transparent (alpha 0) except for the icon drawn at
// iconSize x iconSize at x = 0, centred vertically. Colours carry straight (not premultiplied)
// alpha, as the list's 32-bit image list takes them; icons without an alpha channel get theirs
// from the icon's mask. Null when a size is not positive or the system refuses a bitmap.
HBITMAP MakeIconCell(HICON icon, int cellWidth, int cellHeight, int iconSize);
