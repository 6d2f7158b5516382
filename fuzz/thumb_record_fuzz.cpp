// The thumbnail cache's index parsing on arbitrary index files, data file sizes and tile sizes.
#include "main-program/browser/thumb_record.h"
#include "fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first ten bytes choose the data file's size and the tile size; the rest is the index.
    if (size < 10) return 0;
    uint64_t dataSize = 0;
    for (int i = 7; i >= 0; --i) dataSize = (dataSize << 8) | data[i];
    const int tileSize = static_cast<int16_t>(data[8] | (data[9] << 8));
    const std::span<const uint8_t> index(data + 10, size - 10);

    std::vector<ThumbRecord> records;
    const bool stale = ParseThumbIndex(index, dataSize, tileSize, records);

    // Every record read back is whole, usable, and one of the file's records in file order.
    const size_t count = index.size() / kThumbRecordSize;
    FUZZ_CHECK(records.size() <= count);
    size_t next = 0;
    bool pastEnd = false;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* raw = index.data() + i * kThumbRecordSize;
        const ThumbRecord decoded = DecodeThumbRecord(raw);
        uint8_t encoded[kThumbRecordSize];
        EncodeThumbRecord(decoded, encoded);
        FUZZ_CHECK(std::memcmp(encoded, raw, kThumbRecordSize) == 0);
        if (decoded.offset >= dataSize || decoded.length > dataSize - decoded.offset) pastEnd = true;
        if (!ThumbRecordUsable(decoded, dataSize, tileSize)) continue;
        FUZZ_CHECK(next < records.size());
        uint8_t kept[kThumbRecordSize];
        EncodeThumbRecord(records[next++], kept);
        FUZZ_CHECK(std::memcmp(kept, raw, kThumbRecordSize) == 0);
    }
    FUZZ_CHECK(next == records.size());
    FUZZ_CHECK(stale == pastEnd);

    for (const ThumbRecord& r : records) {
        FUZZ_CHECK(r.length >= 1 && r.length <= kThumbMaxJpegLength);
        FUZZ_CHECK(r.offset <= dataSize && r.length <= dataSize - r.offset);
        FUZZ_CHECK(r.width >= 1 && r.height >= 1 && r.width <= tileSize && r.height <= tileSize);
    }
    return 0;
}
