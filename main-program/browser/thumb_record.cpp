/*
 * Converts thumbnail index records to and from a fixed little-endian byte layout, and filters
 * decoded records against the data file size and tile size. ParseThumbIndex decodes each whole
 * record and keeps those that ThumbRecordUsable accepts. It also reports whether any dropped
 * record reached past the data file.
 */
#include "main-program/browser/thumb_record.h"

namespace {

void PutLe(uint8_t* at, uint64_t value, int bytes) {
    // Byte i holds bits 8*i to 8*i+7, lowest first; e.g. 0x0102 written in 2 bytes gives 02 01.
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t GetLe(const uint8_t* at, int bytes) {
    uint64_t value = 0;
    // Reads from the highest byte down so that each shift moves the earlier bytes up; it inverts
    // PutLe for the same byte count.
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | at[i];
    return value;
}

}  // namespace

void EncodeThumbRecord(const ThumbRecord& record, uint8_t (&bytes)[kThumbRecordSize]) {
    // The offsets 0, 8, 16, 24, 32, 36 and 38 with widths 8, 8, 8, 8, 4, 2 and 2 fill exactly the
    // 40 bytes of kThumbRecordSize.
    PutLe(bytes + 0, record.key, 8);
    PutLe(bytes + 8, record.stamp, 8);
    PutLe(bytes + 16, record.fileSize, 8);
    PutLe(bytes + 24, record.offset, 8);
    PutLe(bytes + 32, record.length, 4);
    PutLe(bytes + 36, record.width, 2);
    PutLe(bytes + 38, record.height, 2);
}

ThumbRecord DecodeThumbRecord(const uint8_t* bytes) {
    ThumbRecord r;
    r.key = GetLe(bytes + 0, 8);
    r.stamp = GetLe(bytes + 8, 8);
    r.fileSize = GetLe(bytes + 16, 8);
    r.offset = GetLe(bytes + 24, 8);
    r.length = static_cast<uint32_t>(GetLe(bytes + 32, 4));
    r.width = static_cast<uint16_t>(GetLe(bytes + 36, 2));
    r.height = static_cast<uint16_t>(GetLe(bytes + 38, 2));
    return r;
}

bool ThumbRecordUsable(const ThumbRecord& r, uint64_t dataSize, int tileSize) {
    // Records come from a file anyone can damage, or that another copy of the program rebuilt
    // around a new data file: one that cannot describe a stored tile of this size is not trusted.
    if (r.length == 0 || r.length > kThumbMaxJpegLength) return false;
    // Written as a subtraction so that offset plus length cannot wrap; e.g. offset 90, length 20,
    // dataSize 100 fails because 20 > 10.
    if (r.offset > dataSize || r.length > dataSize - r.offset) return false;
    return r.width != 0 && r.height != 0 && r.width <= tileSize && r.height <= tileSize;
}

bool ParseThumbIndex(std::span<const uint8_t> bytes, uint64_t dataSize, int tileSize,
                     std::vector<ThumbRecord>& records) {
    bool stale = false;
    const size_t count = bytes.size() / kThumbRecordSize;
    records.reserve(records.size() + count);
    for (size_t i = 0; i < count; ++i) {
        const ThumbRecord record = DecodeThumbRecord(bytes.data() + i * kThumbRecordSize);
        if (ThumbRecordUsable(record, dataSize, tileSize)) {
            records.push_back(record);
        } else if (record.offset >= dataSize || record.length > dataSize - record.offset) {
            // Only a record that runs past the data end marks the index stale; one refused only
            // for its length or sides is dropped without forcing a rewrite.
            stale = true;
        }
    }
    return stale;
}
