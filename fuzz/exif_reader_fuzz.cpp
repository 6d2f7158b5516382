// The EXIF reader on arbitrary bytes: as a whole JPEG, as bare TIFF data, and as a JPEG cut short.
#include "common/exif_reader.h"
#include "fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

bool IsDefault(const Exif::Info& info) {
    return info.orientation == 1 && !info.hasOrientation && info.thumbnailOffset == 0 && info.thumbnailSize == 0;
}

// What every successful reading promises about the bytes it was given.
void CheckInfo(const Exif::Info& info, size_t size) {
    FUZZ_CHECK(info.orientation >= 1 && info.orientation <= 8);
    FUZZ_CHECK(info.hasOrientation || info.orientation == 1);
    if (info.thumbnailSize == 0) {
        FUZZ_CHECK(info.thumbnailOffset == 0);
    } else {
        FUZZ_CHECK(info.thumbnailOffset <= size && info.thumbnailSize <= size - info.thumbnailOffset);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);

    Exif::Segment segment;
    const bool found = Exif::FindExifSegment(bytes, segment);
    if (found) {
        // SOI, marker, length and "Exif\0\0" come first; the identifier lies inside the bytes.
        FUZZ_CHECK(segment.offset >= 12 && segment.offset <= size);
        // The same segment is found in any longer prefix that holds its identifier.
        Exif::Segment again;
        FUZZ_CHECK(Exif::FindExifSegment(bytes.first(segment.offset), again));
        FUZZ_CHECK(again.offset == segment.offset && again.size == segment.size);
    }

    Exif::Info tiff;
    if (Exif::ParseTiff(bytes, tiff)) {
        CheckInfo(tiff, size);
    } else {
        FUZZ_CHECK(IsDefault(tiff));
    }

    Exif::Info jpeg;
    const bool read = Exif::ReadJpegExif(bytes, jpeg);
    if (read) {
        FUZZ_CHECK(found);
        CheckInfo(jpeg, size);
        if (jpeg.thumbnailSize > 0) {
            // The thumbnail lies inside the segment's TIFF data as far as the bytes hold it.
            FUZZ_CHECK(jpeg.thumbnailOffset >= segment.offset);
            FUZZ_CHECK(jpeg.thumbnailOffset - segment.offset + jpeg.thumbnailSize <= segment.size);
        }
    } else {
        FUZZ_CHECK(IsDefault(jpeg));
    }
    return 0;
}
