// The video probe on arbitrary text in place of ffmpeg's description of an input.
#include "video-editor/preview/probe_parser.h"
#include "fuzz/fuzz_check.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ProbeResult r = ParseProbe(text);

    // A size is found whole and within bounds, or not at all.
    if (r.found) {
        FUZZ_CHECK(r.width >= 1 && r.width <= kProbeMaxSide);
        FUZZ_CHECK(r.height >= 1 && r.height <= kProbeMaxSide);
    } else {
        FUZZ_CHECK(r.width == 0 && r.height == 0 && r.fps == 0 && r.rotation == 0);
    }
    FUZZ_CHECK(std::isfinite(r.fps) && r.fps >= 0);
    FUZZ_CHECK(std::isfinite(r.duration) && r.duration >= 0);
    FUZZ_CHECK(r.rotation > -1000000 && r.rotation < 1000000);
    // What lies past the text limit changes nothing.
    if (size > kProbeTextLimit) {
        const ProbeResult cut = ParseProbe(text.substr(0, kProbeTextLimit));
        FUZZ_CHECK(cut.found == r.found && cut.width == r.width && cut.height == r.height &&
                   cut.hasAudio == r.hasAudio && cut.rotation == r.rotation);
    }
    return 0;
}
