#pragma once
// Toolbar and dialog icons drawn from the system icon fonts instead of bitmap resources.
#include <windows.h>

bool HasGlyph(HFONT font, wchar_t ch);
// The first icon font that has the character, at the given height; the caller deletes it.
HFONT FindIconFont(wchar_t ch, int height);
// A size x size premultiplied 32-bit top-down DIB with the glyph in the colour, or null.
HBITMAP DrawIconGlyph(wchar_t ch, int size, COLORREF colour, wchar_t fallback);
