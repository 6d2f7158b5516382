#pragma once
// 32-bit GDI bitmaps as pixels and as pictures: the top-down DIB header every 32-bit drawing
// surface uses, and the bitmaps the shell hands out (thumbnails, item images), whose alpha is
// straight or missing, turned into the premultiplied pictures the views draw.
#include <windows.h>

#include <vector>

#include "common/loaded_image.h"

// The header of a 32-bit top-down DIB of the size (BI_RGB).
BITMAPINFO TopDownInfo32(int width, int height);
// A 32-bit top-down DIB section of the size, its pixels at *bits (zeroed by the system); null
// when it cannot be made. The caller owns it (ScopedBitmap).
HBITMAP CreateTopDownDib32(int width, int height, void** bits);

// The bitmap's pixels as 32-bit top-down BGRA; false for anything that is no bitmap, is empty or
// has a side above maxSide.
bool ReadBitmapPixels(HBITMAP bitmap, int& width, int& height, std::vector<BYTE>& pixels, int maxSide = 4096);

// Pixels as the shell gives them (straight alpha, or no alpha at all, which means opaque) made
// premultiplied in place.
void PremultiplyShellPixels(std::vector<BYTE>& pixels);

// A picture of premultiplied 32-bit BGRA pixels (format "image", 32 bits per pixel).
bool PictureFromPixels(int width, int height, const std::vector<BYTE>& pixels, LoadedImage& out);

// ReadBitmapPixels, PremultiplyShellPixels and PictureFromPixels in one.
bool PictureFromShellBitmap(HBITMAP bitmap, LoadedImage& out);
