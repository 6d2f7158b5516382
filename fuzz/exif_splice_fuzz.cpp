// Carrying an EXIF segment into a JPEG by its bytes, on arbitrary input: the input is cut in two
// at a point its first two bytes choose; the first part is the JPEG that receives, the second the
// JPEG the segment is taken from (and, as it is, a candidate segment of its own).
#include "fuzz/fuzz_check.h"
#include "main-program/batch-tools/convert/exif_splice.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

void CheckFound(std::span<const uint8_t> bytes, std::span<const uint8_t> segment) {
    FUZZ_CHECK(segment.data() >= bytes.data() && segment.size() >= 10);
    const size_t at = static_cast<size_t>(segment.data() - bytes.data());
    FUZZ_CHECK(at <= bytes.size() && segment.size() <= bytes.size() - at);
    FUZZ_CHECK(segment[0] == 0xFF && segment[1] == 0xE1);
    FUZZ_CHECK(((size_t{segment[2]} << 8) | segment[3]) + 2 == segment.size());
}

void TryInsert(const std::vector<uint8_t>& jpeg, std::span<const uint8_t> segment) {
    std::vector<uint8_t> out = jpeg;
    if (!ExifSplice::InsertApp1(out, segment)) {
        FUZZ_CHECK(out == jpeg);  // refused: untouched
        return;
    }
    FUZZ_CHECK(out.size() == jpeg.size() + segment.size());
    FUZZ_CHECK(segment.size() >= 10 && segment.size() <= 0xFFFF + 2);
    // Everything of the old JPEG is still there, in order, with the segment right after the
    // start-of-image marker or after an APP0 segment that follows it.
    const auto insertedAt = [&](size_t pos) {
        return pos <= jpeg.size() &&
               std::equal(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(pos), out.begin()) &&
               std::equal(segment.begin(), segment.end(), out.begin() + static_cast<std::ptrdiff_t>(pos)) &&
               std::equal(jpeg.begin() + static_cast<std::ptrdiff_t>(pos), jpeg.end(),
                          out.begin() + static_cast<std::ptrdiff_t>(pos + segment.size()));
    };
    FUZZ_CHECK(jpeg.size() >= 4 && jpeg[0] == 0xFF && jpeg[1] == 0xD8);
    const bool afterApp0 = jpeg[2] == 0xFF && jpeg[3] == 0xE0 && jpeg.size() >= 6 &&
                           insertedAt(4 + ((size_t{jpeg[4]} << 8) | jpeg[5]));
    FUZZ_CHECK(insertedAt(2) || afterApp0);
    // The result holds an EXIF segment, found whole; inserting again is refused.
    std::span<const uint8_t> found;
    FUZZ_CHECK(ExifSplice::FindApp1(out, found));
    CheckFound(out, found);
    std::vector<uint8_t> twice = out;
    FUZZ_CHECK(!ExifSplice::InsertApp1(twice, segment) && twice == out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t cut = std::min<size_t>((size_t{data[0]} << 8) | data[1], size - 2);
    const std::span<const uint8_t> rest(data + 2, size - 2);
    const std::vector<uint8_t> receiver(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(cut));
    const std::span<const uint8_t> giver = rest.subspan(cut);

    std::span<const uint8_t> segment;
    if (ExifSplice::FindApp1(giver, segment)) {
        CheckFound(giver, segment);
        TryInsert(receiver, segment);
    }
    TryInsert(receiver, giver);
    std::span<const uint8_t> own;
    if (ExifSplice::FindApp1(rest, own)) CheckFound(rest, own);
    return 0;
}
