#pragma once
// A small reader of the EXIF block of a JPEG held in memory: the orientation of IFD0 and the
// position of the thumbnail that IFD1 points at. The imaging component's own metadata readers
// come first; this one is the fallback for platforms whose readers see no EXIF in JPEG files.
//
// The bytes come from files of any origin, so every offset and count read from them is checked
// against the data before it is used; nothing here allocates.
#include <cstddef>
#include <cstdint>
#include <span>

namespace Exif {

// Where the TIFF data of the first "Exif" APP1 segment lies inside a JPEG.
struct Segment {
    size_t offset = 0;  // of the TIFF header, from the start of the JPEG
    size_t size = 0;    // bytes of TIFF data the segment declares (may run past a cut-off buffer)
};

// Walks the JPEG's marker segments up to the start of the image data and finds the first APP1
// segment that begins with "Exif\0\0". False when the data is not a JPEG or has no such segment
// within the given bytes. When the segment is found but ends past the bytes given,
// `offset + size` tells how many bytes of the file are needed to hold it whole.
bool FindExifSegment(std::span<const uint8_t> jpeg, Segment& out);

struct Info {
    uint16_t orientation = 1;     // 1..8; 1 when the tag is missing or unusable
    bool hasOrientation = false;  // IFD0 holds a usable orientation tag (SHORT, value 1..8)
    size_t thumbnailOffset = 0;   // of the embedded JPEG thumbnail, from the start of the TIFF data
    size_t thumbnailSize = 0;     // 0 when there is no usable thumbnail
};

// Reads the orientation (IFD0 tag 274) and the thumbnail (IFD1 tags 513/514) from TIFF data
// ("II" or "MM" header). False when the header is unusable; missing tags leave the defaults.
bool ParseTiff(std::span<const uint8_t> tiff, Info& out);

// The two steps together on a whole JPEG (or its first bytes). The thumbnail offset is returned
// relative to the start of `jpeg`, and only when the thumbnail lies wholly inside `jpeg`.
bool ReadJpegExif(std::span<const uint8_t> jpeg, Info& out);

}  // namespace Exif
