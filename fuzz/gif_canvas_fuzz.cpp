// The GIF frame arithmetic with fuzzed geometry: frames placed anywhere (offsets of any size, on
// and off the canvas), buffers shorter than their stated sizes, boxes of any shape.
#include "common/gif_canvas.h"
#include "fuzz/fuzz_check.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Sides stay small so that one run is quick; the offsets are what reaches far.
constexpr uint32_t kMaxSide = 48;

std::vector<uint32_t> Pixels(FuzzedDataProvider& in, size_t count) {
    std::vector<uint32_t> pixels(count);
    for (uint32_t& p : pixels) p = in.ConsumeIntegral<uint32_t>();
    return pixels;
}

int64_t Offset(FuzzedDataProvider& in) {
    // Mostly near the canvas, sometimes anywhere at all.
    return in.ConsumeBool() ? in.ConsumeIntegralInRange<int64_t>(-64, 64) : in.ConsumeIntegral<int64_t>();
}

// Whether canvas index `i` lies inside [start, start + length) without any overflow.
bool Covers(int64_t start, uint32_t length, uint32_t i) {
    const __int128 d = static_cast<__int128>(i) - start;
    return d >= 0 && d < length;
}

uint32_t Channel(uint32_t p, int c) { return (p >> (8 * c)) & 0xFF; }

void CheckComposite(FuzzedDataProvider& in) {
    const uint32_t cw = in.ConsumeIntegralInRange<uint32_t>(0, kMaxSide);
    const uint32_t ch = in.ConsumeIntegralInRange<uint32_t>(0, kMaxSide);
    const uint32_t fw = in.ConsumeIntegralInRange<uint32_t>(0, kMaxSide);
    const uint32_t fh = in.ConsumeIntegralInRange<uint32_t>(0, kMaxSide);
    const int64_t left = Offset(in);
    const int64_t top = Offset(in);
    // Now and then a buffer is shorter than its stated size: nothing may change then.
    const size_t canvasCount = size_t{cw} * ch - (in.ConsumeIntegralInRange<int>(0, 15) == 0 && cw * ch ? 1 : 0);
    const size_t frameCount = size_t{fw} * fh - (in.ConsumeIntegralInRange<int>(0, 15) == 0 && fw * fh ? 1 : 0);
    std::vector<uint32_t> canvas = Pixels(in, canvasCount);
    const std::vector<uint32_t> frame = Pixels(in, frameCount);
    const std::vector<uint32_t> before = canvas;

    Gif::CompositeFrame(canvas, cw, ch, frame, fw, fh, left, top);

    const bool whole = canvasCount == size_t{cw} * ch && frameCount == size_t{fw} * fh;
    for (uint32_t y = 0; y < ch && canvasCount == size_t{cw} * ch; ++y) {
        for (uint32_t x = 0; x < cw; ++x) {
            const size_t i = size_t{y} * cw + x;
            if (!whole || !Covers(left, fw, x) || !Covers(top, fh, y)) {
                FUZZ_CHECK(canvas[i] == before[i]);
                continue;
            }
            const uint32_t s = frame[static_cast<size_t>((y - top) * fw + (x - left))];
            const uint32_t alpha = s >> 24;
            if (alpha == 0) {
                FUZZ_CHECK(canvas[i] == before[i]);
            } else if (alpha == 255) {
                FUZZ_CHECK(canvas[i] == s);
            } else {
                // Source over: never below the source, never above canvas + source.
                for (int c = 0; c < 4; ++c) {
                    FUZZ_CHECK(Channel(canvas[i], c) >= Channel(s, c));
                    FUZZ_CHECK(Channel(canvas[i], c) <= std::min<uint32_t>(255, Channel(before[i], c) + Channel(s, c)));
                }
            }
        }
    }
    if (canvasCount != size_t{cw} * ch) FUZZ_CHECK(canvas == before);
}

void CheckClear(FuzzedDataProvider& in) {
    const uint32_t cw = in.ConsumeIntegralInRange<uint32_t>(0, kMaxSide);
    const uint32_t ch = in.ConsumeIntegralInRange<uint32_t>(0, kMaxSide);
    const int64_t left = Offset(in);
    const int64_t top = Offset(in);
    const uint32_t w = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint32_t>(0, 64) : in.ConsumeIntegral<uint32_t>();
    const uint32_t h = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint32_t>(0, 64) : in.ConsumeIntegral<uint32_t>();
    std::vector<uint32_t> canvas = Pixels(in, size_t{cw} * ch);
    const std::vector<uint32_t> before = canvas;

    Gif::ClearRect(canvas, cw, ch, left, top, w, h);

    for (uint32_t y = 0; y < ch; ++y) {
        for (uint32_t x = 0; x < cw; ++x) {
            const size_t i = size_t{y} * cw + x;
            FUZZ_CHECK(canvas[i] == (Covers(left, w, x) && Covers(top, h, y) ? 0u : before[i]));
        }
    }
}

void CheckScale(FuzzedDataProvider& in) {
    // The box may be anything; the source stays small enough to be scaled in a run.
    const uint32_t w = in.ConsumeIntegralInRange<uint32_t>(1, kMaxSide);
    const uint32_t h = in.ConsumeIntegralInRange<uint32_t>(1, kMaxSide);
    const uint32_t maxW = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint32_t>(0, kMaxSide) : in.ConsumeIntegral<uint32_t>();
    const uint32_t maxH = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint32_t>(0, kMaxSide) : in.ConsumeIntegral<uint32_t>();
    uint32_t tw = 0, th = 0;
    Gif::FrameSizeFor(w, h, maxW, maxH, tw, th);
    FUZZ_CHECK(tw >= 1 && th >= 1 && tw <= w && th <= h);
    if (maxW == 0 || maxH == 0 || (w <= maxW && h <= maxH)) {
        FUZZ_CHECK(tw == w && th == h);
    } else {
        FUZZ_CHECK(tw <= maxW && th <= maxH);
    }

    const std::vector<uint32_t> source = Pixels(in, size_t{w} * h);
    std::vector<uint32_t> target(size_t{tw} * th, 0xDEADBEEFu);
    Gif::ScaleDown(source, w, h, target, tw, th);
    // An average never leaves the range of what it averages.
    uint32_t low[4] = {255, 255, 255, 255}, high[4] = {};
    for (uint32_t p : source) {
        for (int c = 0; c < 4; ++c) low[c] = std::min(low[c], Channel(p, c)), high[c] = std::max(high[c], Channel(p, c));
    }
    for (uint32_t p : target) {
        for (int c = 0; c < 4; ++c) FUZZ_CHECK(Channel(p, c) >= low[c] && Channel(p, c) <= high[c]);
    }
    if (tw == w && th == h) FUZZ_CHECK(target == source);
}

void CheckDelay(FuzzedDataProvider& in) {
    const uint32_t hundredths = in.ConsumeIntegral<uint32_t>();
    const uint32_t ms = Gif::FrameDelayMs(hundredths);
    if (hundredths < 2) {
        FUZZ_CHECK(ms == 100);
    } else {
        FUZZ_CHECK(ms == std::min<uint64_t>(uint64_t{hundredths} * 10, UINT32_MAX));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: CheckComposite(in); break;
    case 1: CheckClear(in); break;
    case 2: CheckScale(in); break;
    default: CheckDelay(in); break;
    }
    return 0;
}
