#pragma once
// Carrying a JPEG's EXIF block over into another JPEG by its bytes, for encoders that cannot copy
// metadata themselves. Both inputs come from files, so every length is checked against the data;
// nothing is read or written outside the spans given.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ExifSplice {

// The whole first "Exif" APP1 segment of a JPEG, from its FF E1 marker to its last byte. False
// when the JPEG has none or the segment runs past the data.
bool FindApp1(std::span<const uint8_t> jpeg, std::span<const uint8_t>& segment);

// Puts `segment` (a whole APP1 segment as FindApp1 gives it: FF E1, a length that matches its
// size, at most 65535) into `jpeg` right after the start-of-image marker, or after a JFIF APP0
// segment that follows it. False, with `jpeg` unchanged, when the JPEG does not start with SOI,
// its APP0 runs past the data, it already holds an EXIF segment, or the segment is malformed.
bool InsertApp1(std::vector<uint8_t>& jpeg, std::span<const uint8_t> segment);

}  // namespace ExifSplice
