// ffmpeg's output as the export reads it, on arbitrary bytes: the line splitter keeps lines short,
// non-empty and free of line ends however the bytes are chunked, and a progress line's percent
// is always 0..100.
#include "video-editor/ffmpeg/progress_line.h"
#include "fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the chunk size and the expected duration.
    if (size < 1) return 0;
    const size_t chunk = 1 + data[0] % 64;
    const double seconds[] = {-1.0, 0.0, 1e-9, 0.5, 2.0, 60.0, 1e12};
    const double expected = seconds[data[0] % 7];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    LineSplitter pieces;
    LineSplitter whole;
    std::vector<std::string> a, b;
    for (size_t at = 0; at < bytes.size(); at += chunk) pieces.Feed(bytes.substr(at, chunk), a);
    pieces.Finish(a);
    whole.Feed(bytes, b);
    whole.Finish(b);
    FUZZ_CHECK(a == b);

    size_t kept = 0;
    for (const std::string& line : a) {
        FUZZ_CHECK(!line.empty());
        FUZZ_CHECK(line.size() <= LineSplitter::kMaxLineBytes);
        FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
        kept += line.size();
        if (std::optional<int> percent = ProgressPercent(line, expected)) {
            FUZZ_CHECK(*percent >= 0 && *percent <= 100);
        }
    }
    FUZZ_CHECK(kept <= bytes.size());
    if (std::optional<int> percent = ProgressPercent(bytes, expected)) FUZZ_CHECK(*percent >= 0 && *percent <= 100);
    return 0;
}
