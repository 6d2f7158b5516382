#pragma once
// Picture decoding through WIC: display decodes bounded by a box, thumbnails that may use the
// file's embedded thumbnail, and size/format probes. EXIF orientation is applied while decoding.
#include "common/loaded_image.h"

#include <array>
#include <string>
#include <string_view>

// Extensions (with the dot) that count as pictures and as videos; compared case-insensitively.
extern const std::array<const wchar_t*, 20> kImageExtensions;
extern const std::array<const wchar_t*, 14> kVideoExtensions;

// The text from the last dot of the file name (empty when the name has no dot).
std::wstring_view FileExtension(std::wstring_view path);
bool IsImageFile(std::wstring_view path);
bool IsVideoFile(std::wstring_view path);

// The calling thread's imaging factory (created on first use), or null.
IWICImagingFactory* GetWicFactory();
// Drops the calling thread's factory; threads call it before they uninitialise COM.
void ReleaseWicFactory();

// A box of 0 x 0 means full resolution. Pictures are never enlarged.
bool DecodeImage(const std::wstring& path, int maxWidth, int maxHeight, bool allowEmbeddedThumbnail,
                 LoadedImage& out);
bool DecodeForDisplay(const std::wstring& path, int maxWidth, int maxHeight, LoadedImage& out);
bool DecodeThumbnail(const std::wstring& path, int size, LoadedImage& out);
bool ReadImageInfo(const std::wstring& path, ImageInfo& out);

// The frame's EXIF orientation as the platform's metadata reports it: the first of the orientation
// queries that yields an unsigned 16-bit value of 2..8, else 1. `answered` tells whether any query
// gave an unsigned 16-bit value at all; when none did, a JPEG's own EXIF block decides.
uint16_t PlatformOrientation(IWICBitmapFrameDecode* frame, bool& answered);
