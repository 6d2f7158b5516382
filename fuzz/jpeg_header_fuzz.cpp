// The JPEG frame header reader and the eighth-scale decoder on arbitrary bytes.
#include "common/jpeg_header.h"
#include "fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

// Small enough that a fuzzed frame of any declared size cannot make a run slow.
constexpr uint64_t kMaxPixels = 1u << 16;

bool IsStartOfFrame(uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);

    Jpeg::FrameHeader header;
    size_t needed = 0;
    const bool haveHeader = Jpeg::ReadFrameHeader(bytes, header, &needed);
    if (haveHeader) {
        FUZZ_CHECK(header.width > 0 && header.width <= 0xFFFF && header.height <= 0xFFFF);
        FUZZ_CHECK(IsStartOfFrame(header.marker));
        FUZZ_CHECK(header.progressive == (header.marker == 0xC2 || header.marker == 0xC6 ||
                                          header.marker == 0xCA || header.marker == 0xCE));
        FUZZ_CHECK(header.headerEnd >= 12 && header.headerEnd <= size);
        // Nothing past the end of the frame header is read: the prefix gives the same answer.
        Jpeg::FrameHeader prefix;
        FUZZ_CHECK(Jpeg::ReadFrameHeader(bytes.first(header.headerEnd), prefix));
        FUZZ_CHECK(prefix.width == header.width && prefix.height == header.height &&
                   prefix.components == header.components && prefix.marker == header.marker &&
                   prefix.headerEnd == header.headerEnd);
    } else {
        // "More bytes would help" always asks for more than was given.
        FUZZ_CHECK(needed == 0 || needed > size);
    }

    Jpeg::EighthScale small;
    if (Jpeg::DecodeEighthScale(bytes, small, kMaxPixels)) {
        FUZZ_CHECK(small.width > 0 && small.height > 0);
        FUZZ_CHECK(uint64_t{small.width} * small.height <= kMaxPixels);
        FUZZ_CHECK(small.stride >= small.width * 3 && small.stride % 4 == 0 && small.stride < small.width * 3 + 4);
        FUZZ_CHECK(small.bgr.size() == size_t{small.stride} * small.height);
        // A baseline frame the header reader also sees has the size the decoder made.
        if (haveHeader && (header.marker == 0xC0 || header.marker == 0xC1) && header.height > 0) {
            FUZZ_CHECK(small.width == (header.width + 7) / 8 && small.height == (header.height + 7) / 8);
        }
    }
    return 0;
}
