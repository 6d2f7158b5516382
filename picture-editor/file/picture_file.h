#pragma once
// The picture editor's files: opening a picture into the document's shape (an in-memory 32bpp
// premultiplied BGRA bitmap), writing it back as PNG, JPEG or TIFF without ever losing the file
// already on the disk, and the rules for which pictures Ctrl+S may overwrite in place.
#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Editor {

struct OpenedPicture {
    Microsoft::WRL::ComPtr<IWICBitmap> image;  // 32bpp PBGRA, in memory; null when opening failed
    uint32_t width = 0;
    uint32_t height = 0;
    std::wstring format;  // the decoder's container name: "png", "jpeg", "tiff", "gif", "svg", ...
    uint32_t frameCount = 0;
};

// Opens the picture at its full size: ".svg" (case ignored) through the SVG renderer, anything
// else through the WIC decoder (EXIF orientation applied), then held in memory as 32bpp PBGRA.
// False, with `out` empty, for missing, damaged or empty (0 x 0) files. Never throws.
bool OpenPicture(const std::wstring& path, OpenedPicture& out);

enum class SaveFormat { Png, Jpeg, Tiff };

// By the extension of the target: ".jpg"/".jpeg" -> JPEG, ".tif"/".tiff" -> TIFF, anything else
// PNG (a ".bmp" name gets PNG bytes). Case ignored.
SaveFormat SaveFormatForPath(const std::wstring& path);

// One premultiplied BGRA pixel composited over white: each colour c + 255 - a (at most 255),
// written as B, G, R to `bgr`. Opaque pixels keep their colour; transparent ones become white.
void CompositeOverWhite(const uint8_t* pbgra, uint8_t* bgr);
// One premultiplied BGRA pixel to straight BGRA (rounded; colour 0 where alpha is 0).
void PremultipliedToStraight(const uint8_t* pbgra, uint8_t* bgra);

// The pixels of a bitmap as 32bpp PBGRA, top-down, stride width x 4 (converted when the bitmap
// holds another format). False for an empty bitmap or one above 4 GB of pixels.
bool ReadPremultipliedPixels(IWICBitmapSource* image, std::vector<uint8_t>& pbgra, uint32_t& width,
                             uint32_t& height);

// The image encoded in memory, as SavePicture writes it: PNG and TIFF as 32bpp straight BGRA
// (alpha kept), JPEG composited over white as 24bpp BGR with quality 0.9 and 4:4:4 chroma; no
// metadata. False when the image cannot be read or the encoder fails.
bool EncodePicture(IWICBitmapSource* image, SaveFormat format, std::vector<uint8_t>& bytes);

// Writes the image to the path in the format its extension names (SaveFormatForPath). The new
// file goes to a temporary file beside the target first and then takes its place in one step: on
// any failure the old file is untouched and no temporary file is left.
bool SavePicture(IWICBitmapSource* image, const std::wstring& path);

// Whether Ctrl+S may write the picture back to the file it came from: only single-frame PNG,
// JPEG and TIFF pictures whose path's extension names that same format. Everything else (SVG,
// WebP, HEIF, GIF, BMP, ICO, multi-frame TIFF, a PNG named ".dat") goes through Save As, whose
// name is SaveAsSuggestion: the saver would otherwise write other bytes than the name promises
// or drop frames.
bool CanSaveInPlace(const std::wstring& format, uint32_t frameCount, const std::wstring& path);
bool CanSaveInPlace(const OpenedPicture& picture, const std::wstring& path);

// The name Save As proposes for a picture that is not saved in place: the same folder and stem
// with ".png". Empty for an empty path.
std::wstring SaveAsSuggestion(const std::wstring& path);

}  // namespace Editor
