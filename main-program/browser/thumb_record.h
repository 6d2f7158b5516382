#pragma once
// The records of the thumbnail cache's index file: 40 bytes each, little-endian, appended back to
// back. The index file can be damaged or rebuilt by another running copy of the program, so
// every record is checked against the data file and the tile size before it is trusted. No system
// header, so that the parsing also builds where it is fuzzed.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// No stored thumbnail is anywhere near this long; a longer record is damage.
inline constexpr uint32_t kThumbMaxJpegLength = 4u * 1024u * 1024u;
inline constexpr size_t kThumbRecordSize = 40;

struct ThumbRecord {
    uint64_t key = 0;
    uint64_t stamp = 0;
    uint64_t fileSize = 0;
    uint64_t offset = 0;
    uint32_t length = 0;
    uint16_t width = 0;
    uint16_t height = 0;
};

// The record's 40 bytes as written to the index file, and back.
void EncodeThumbRecord(const ThumbRecord& record, uint8_t (&bytes)[kThumbRecordSize]);
ThumbRecord DecodeThumbRecord(const uint8_t* bytes);

// The record can describe a stored tile of this size inside a data file of `dataSize` bytes: a
// length of 1 byte to kThumbMaxJpegLength lying wholly inside the data, sides 1..tileSize.
bool ThumbRecordUsable(const ThumbRecord& record, uint64_t dataSize, int tileSize);

// The usable records of an index file's bytes, in file order (a trailing partial record is
// ignored), appended to `records`. True when some record points past the data file's end: once
// the data grows again it would point at other pictures' bytes, so the index is to be rewritten
// without it.
bool ParseThumbIndex(std::span<const uint8_t> bytes, uint64_t dataSize, int tileSize,
                     std::vector<ThumbRecord>& records);
