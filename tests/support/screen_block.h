#pragma once
// A block of the screen as the user sees it, read in one copy (faster than pixel by pixel).
#include <windows.h>

#include <functional>
#include <vector>

// The colours (0x00BBGGRR) of a rectangle in the window's client coordinates, row by row; empty
// when the rectangle is empty or cannot be read.
std::vector<COLORREF> ScreenBlock(HWND hwnd, RECT clientRect);
// How many pixels of the block satisfy the condition.
size_t CountPixels(const std::vector<COLORREF>& block, const std::function<bool(COLORREF)>& condition);
// The darkest pixel on screen inside the dialog's control with this id: the colour of its text.
COLORREF DarkestPixelIn(HWND dialog, int id);
