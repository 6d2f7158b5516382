#include "common/exif_reader.h"

#include <algorithm>

namespace Exif {
namespace {

constexpr uint16_t kTagOrientation = 274;
constexpr uint16_t kTagThumbnailOffset = 513;  // JPEGInterchangeFormat
constexpr uint16_t kTagThumbnailLength = 514;  // JPEGInterchangeFormatLength
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
constexpr size_t kEntrySize = 12;

// Reads integers of the TIFF data in its own byte order. Callers check the position first;
// the readers still refuse to step outside the data so a missed check cannot read past it.
class TiffData {
public:
    TiffData(std::span<const uint8_t> bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    size_t size() const { return bytes_.size(); }
    bool Has(size_t pos, size_t count) const { return pos <= bytes_.size() && count <= bytes_.size() - pos; }

    uint16_t U16(size_t pos) const {
        if (!Has(pos, 2)) return 0;
        const uint8_t* p = bytes_.data() + pos;
        return bigEndian_ ? static_cast<uint16_t>((p[0] << 8) | p[1]) : static_cast<uint16_t>((p[1] << 8) | p[0]);
    }

    uint32_t U32(size_t pos) const {
        if (!Has(pos, 4)) return 0;
        const uint8_t* p = bytes_.data() + pos;
        if (bigEndian_) {
            return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
        }
        return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[0]};
    }

private:
    std::span<const uint8_t> bytes_;
    bool bigEndian_;
};

struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    size_t valuePos;  // the 4-byte value-or-offset field
};

// Calls `visit` for each directory entry that lies wholly inside the data and returns the offset
// of the next directory (0 when there is none or it cannot be read). A directory claiming more
// entries than the data holds is cut to the entries present, so the loop is bounded by the data.
template <typename Visit>
uint32_t ForEachEntry(const TiffData& data, size_t ifdOffset, Visit visit) {
    if (!data.Has(ifdOffset, 2)) return 0;
    const size_t declared = data.U16(ifdOffset);
    const size_t first = ifdOffset + 2;
    const size_t present = std::min(declared, (data.size() - first) / kEntrySize);
    for (size_t i = 0; i < present; ++i) {
        const size_t pos = first + i * kEntrySize;
        visit(Entry{data.U16(pos), data.U16(pos + 2), data.U32(pos + 4), pos + 8});
    }
    if (present < declared) return 0;
    const size_t nextPos = first + declared * kEntrySize;
    return data.Has(nextPos, 4) ? data.U32(nextPos) : 0;
}

// A single SHORT or LONG value, as used by the tags read here; false for other types and for any
// count but 1 (with more values the field holds an offset to them, not a value).
bool ReadUnsigned(const TiffData& data, const Entry& entry, uint32_t& value) {
    if (entry.count != 1) return false;
    if (entry.type == kTypeShort) {
        value = data.U16(entry.valuePos);
        return true;
    }
    if (entry.type == kTypeLong) {
        value = data.U32(entry.valuePos);
        return true;
    }
    return false;
}

}  // namespace

bool FindExifSegment(std::span<const uint8_t> jpeg, Segment& out) {
    const size_t size = jpeg.size();
    if (size < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return false;
    size_t pos = 2;
    // Every pass moves forward by at least two bytes, so the walk ends within the data.
    while (pos < size) {
        if (jpeg[pos] != 0xFF) return false;  // not at a marker: the header is damaged
        while (pos < size && jpeg[pos] == 0xFF) ++pos;  // fill bytes before the marker code
        if (pos >= size) return false;
        const uint8_t marker = jpeg[pos++];
        if (marker == 0xDA || marker == 0xD9 || marker == 0xD8 || marker == 0x00) return false;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length field
        if (size - pos < 2) return false;
        const size_t length = (size_t{jpeg[pos]} << 8) | jpeg[pos + 1];
        if (length < 2) return false;
        const size_t body = pos + 2;
        // The whole six-byte identifier: "Exif\0X" is some other segment, and a later correct one wins.
        static constexpr uint8_t kExifId[6] = {'E', 'x', 'i', 'f', 0, 0};
        if (marker == 0xE1 && length >= 8 && size - body >= 6 && std::equal(kExifId, kExifId + 6, jpeg.data() + body)) {
            out.offset = body + 6;
            out.size = length - 8;
            return true;
        }
        pos += length;
    }
    return false;
}

bool ParseTiff(std::span<const uint8_t> tiff, Info& out) {
    out = Info{};
    if (tiff.size() < 8) return false;
    bool bigEndian;
    if (tiff[0] == 'I' && tiff[1] == 'I') {
        bigEndian = false;
    } else if (tiff[0] == 'M' && tiff[1] == 'M') {
        bigEndian = true;
    } else {
        return false;
    }
    const TiffData data(tiff, bigEndian);
    if (data.U16(2) != 42) return false;

    const uint32_t ifd0 = data.U32(4);
    const uint32_t ifd1 = ForEachEntry(data, ifd0, [&](const Entry& e) {
        if (e.tag != kTagOrientation || e.type != kTypeShort || e.count < 1 || out.hasOrientation) return;
        // Up to two SHORTs sit in the entry itself; more live at the offset the entry gives.
        size_t valuePos = e.valuePos;
        if (e.count > 2) valuePos = data.U32(e.valuePos);
        if (!data.Has(valuePos, 2)) return;
        const uint16_t value = data.U16(valuePos);
        if (value >= 1 && value <= 8) {
            out.orientation = value;
            out.hasOrientation = true;
        }
    });

    // Only the second directory is read, so a chain pointing back at itself cannot loop.
    if (ifd1 != 0 && ifd1 != ifd0) {
        bool haveOffset = false, haveLength = false;
        uint32_t offset = 0, length = 0;
        ForEachEntry(data, ifd1, [&](const Entry& e) {
            if (e.tag == kTagThumbnailOffset && !haveOffset) haveOffset = ReadUnsigned(data, e, offset);
            if (e.tag == kTagThumbnailLength && !haveLength) haveLength = ReadUnsigned(data, e, length);
        });
        if (haveOffset && haveLength && length > 0 && data.Has(offset, length)) {
            out.thumbnailOffset = offset;
            out.thumbnailSize = length;
        }
    }
    return true;
}

bool ReadJpegExif(std::span<const uint8_t> jpeg, Info& out) {
    out = Info{};
    Segment segment;
    if (!FindExifSegment(jpeg, segment) || segment.offset > jpeg.size()) return false;
    // A segment cut off by the end of the bytes is read as far as it goes.
    const size_t available = std::min(segment.size, jpeg.size() - segment.offset);
    if (!ParseTiff(jpeg.subspan(segment.offset, available), out)) return false;
    if (out.thumbnailSize > 0) out.thumbnailOffset += segment.offset;
    return true;
}

}  // namespace Exif
