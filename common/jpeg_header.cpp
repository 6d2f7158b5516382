#include "common/jpeg_header.h"

namespace Jpeg {
namespace {

bool IsStartOfFrame(uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace

bool ReadFrameHeader(std::span<const uint8_t> jpeg, FrameHeader& out, size_t* needed) {
    if (needed) *needed = 0;
    if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return false;
    size_t pos = 2;
    while (true) {
        // Fill bytes (0xFF runs) may stand before a marker.
        while (pos < jpeg.size() && jpeg[pos] == 0xFF && pos + 1 < jpeg.size() && jpeg[pos + 1] == 0xFF) ++pos;
        if (pos + 2 > jpeg.size()) {
            if (needed) *needed = pos + 4;
            return false;
        }
        if (jpeg[pos] != 0xFF) return false;
        const uint8_t marker = jpeg[pos + 1];
        pos += 2;
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (marker == 0xD9 || marker == 0xDA) return false;  // end of image or image data first
        if (pos + 2 > jpeg.size()) {
            if (needed) *needed = pos + 2;
            return false;
        }
        const size_t length = (size_t{jpeg[pos]} << 8) | jpeg[pos + 1];
        if (length < 2) return false;
        if (length > jpeg.size() - pos) {
            if (needed) *needed = pos + length;
            return false;
        }
        if (IsStartOfFrame(marker)) {
            if (length < 8) return false;
            const uint8_t* p = jpeg.data() + pos + 2;
            out.precision = p[0];
            out.height = (uint32_t{p[1]} << 8) | p[2];
            out.width = (uint32_t{p[3]} << 8) | p[4];
            out.components = p[5];
            out.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            out.marker = marker;
            out.headerEnd = pos + length;
            return out.width > 0;
        }
        pos += length;
    }
}

}  // namespace Jpeg
