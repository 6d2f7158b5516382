#include "main-program/batch-tools/convert/exif_splice.h"

#include "common/exif_reader.h"

#include <algorithm>
#include <iterator>

namespace ExifSplice {
namespace {

constexpr size_t kMarkerAndLength = 4;  // FF xx and the 16-bit length
constexpr size_t kIdentifier = 6;       // "Exif\0\0"

size_t Length16(std::span<const uint8_t> bytes, size_t at) { return (size_t{bytes[at]} << 8) | bytes[at + 1]; }

}  // namespace

bool FindApp1(std::span<const uint8_t> jpeg, std::span<const uint8_t>& segment) {
    Exif::Segment found;
    if (!Exif::FindExifSegment(jpeg, found)) return false;
    // `found` points at the TIFF data, after the marker, the length and the identifier.
    if (found.offset < kMarkerAndLength + kIdentifier || found.offset > jpeg.size()) return false;
    const size_t start = found.offset - kMarkerAndLength - kIdentifier;
    if (jpeg[start] != 0xFF || jpeg[start + 1] != 0xE1) return false;
    const size_t total = 2 + Length16(jpeg, start + 2);
    if (total > jpeg.size() - start) return false;  // cut off by the end of the data
    segment = jpeg.subspan(start, total);
    return true;
}

bool InsertApp1(std::vector<uint8_t>& jpeg, std::span<const uint8_t> segment) {
    // The segment: FF E1, a length of at least the identifier that covers exactly the bytes given.
    if (segment.size() < kMarkerAndLength + kIdentifier || segment.size() - 2 > 0xFFFF) return false;
    if (segment[0] != 0xFF || segment[1] != 0xE1 || Length16(segment, 2) != segment.size() - 2) return false;
    static constexpr uint8_t kExifId[kIdentifier] = {'E', 'x', 'i', 'f', 0, 0};
    if (!std::equal(std::begin(kExifId), std::end(kExifId), segment.begin() + kMarkerAndLength)) return false;

    const std::span<const uint8_t> bytes(jpeg);
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return false;
    Exif::Segment existing;
    if (Exif::FindExifSegment(bytes, existing)) return false;
    size_t at = 2;
    static constexpr uint8_t kJfifId[5] = {'J', 'F', 'I', 'F', 0};
    if (bytes[2] == 0xFF && bytes[3] == 0xE0) {
        if (bytes.size() < 6) return false;
        const size_t length = Length16(bytes, 4);
        if (length < 2 || length > bytes.size() - 4) return false;
        if (length >= 2 + sizeof(kJfifId) && std::equal(std::begin(kJfifId), std::end(kJfifId), bytes.begin() + 6)) {
            at = 4 + length;
        }
    }
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(at), segment.begin(), segment.end());
    return true;
}

}  // namespace ExifSplice
