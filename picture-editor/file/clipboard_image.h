#pragma once
// Copying the picture to the clipboard in the three shapes other programs paste: PNG bytes
// (transparency kept), a version-5 DIB with straight alpha, and a plain 24-bit DIB composited
// over white for programs that know nothing else.
#include <windows.h>
#include <wincodec.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Editor {

// The largest clipboard block built here: a DIB's sizes are 32-bit fields.
constexpr uint64_t kMaxClipboardBlock = 0xFFFFFFFFull;

// Bytes of the blocks for a width x height picture (header included), computed in 64 bits.
uint64_t DibV5BlockSize(uint32_t width, uint32_t height);
uint64_t Dib24BlockSize(uint32_t width, uint32_t height);

// The CF_DIBV5 block: a 124-byte BITMAPV5HEADER (positive height = bottom-up, 32 bits,
// BI_BITFIELDS, masks R 0x00FF0000 G 0x0000FF00 B 0x000000FF A 0xFF000000, colour space
// LCS_WINDOWS_COLOR_SPACE, intent LCS_GM_IMAGES) and the straight BGRA rows bottom-up.
// `straightBgra` is top-down, width x 4 bytes a row. False (nothing allocated) when the block
// would exceed kMaxClipboardBlock, the size is 0 or the pixels do not match the size.
bool BuildDibV5(std::span<const uint8_t> straightBgra, uint32_t width, uint32_t height, std::vector<uint8_t>& block);
// The CF_DIB block: a 40-byte BITMAPINFOHEADER, 24 bits, rows bottom-up padded to 4 bytes, each
// pixel of the premultiplied BGRA `pbgra` (top-down) composited over white. Same refusals.
bool BuildDib24(std::span<const uint8_t> pbgra, uint32_t width, uint32_t height, std::vector<uint8_t>& block);

// Empties the clipboard and puts the picture (32bpp PBGRA, any WIC bitmap) there as the
// registered format "PNG", CF_DIBV5 and CF_DIB. A clipboard another program holds open is tried
// a few times, about 50 ms apart. True when at least one format was placed; the caller then
// shows nothing, else "Не удалось поместить изображение в буфер обмена.".
bool CopyImageToClipboard(HWND owner, IWICBitmapSource* pbgra);

}  // namespace Editor
