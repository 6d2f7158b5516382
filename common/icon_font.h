#pragma once
// Toolbar and dialog icons drawn from the system icon fonts instead of bitmap resources.
#include <windows.h>
#include <commctrl.h>

bool HasGlyph(HFONT font, wchar_t ch);
// The first icon font that has the character, at the given height; the caller deletes it.
HFONT FindIconFont(wchar_t ch, int height);
// A size x size premultiplied 32-bit top-down DIB with the glyph in the colour, or null.
HBITMAP DrawIconGlyph(wchar_t ch, int size, COLORREF colour, wchar_t fallback);

// Adds the glyph to a 32-bit masked image list; when no icon font has it, a fully transparent
// image takes its place so that the indices of the images after it stay the same.
int AddIconGlyph(HIMAGELIST list, wchar_t ch, int size, COLORREF colour);
