/*
 * Blurs in place with a running box sum. BlurLine handles one line of one channel, and BoxBlur
 * runs it over every row, then over every column, each sweep split across threads by ForChunks.
 * ForChunks joins its threads before returning, so the column sweep only starts once every row is
 * finished.
 */
#include "video-editor/image/box_blur.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace {

// One line of `count` pixels at `stride` bytes apart, one channel, blurred `passes` times.
void BlurLine(std::uint8_t* line, int count, std::ptrdiff_t stride, int radius, int passes, std::uint32_t k,
              std::vector<std::uint8_t>& copy) {
    copy.resize(static_cast<size_t>(count));
    for (int pass = 0; pass < passes; ++pass) {
        // The line is copied first, so each pass reads the previous pass's values while it
        // overwrites the line in place.
        for (int i = 0; i < count; ++i) copy[i] = line[i * stride];
        auto at = [&](int i) -> std::uint32_t { return copy[std::clamp(i, 0, count - 1)]; };
        std::uint32_t sum = 0;
        for (int i = -radius; i <= radius; ++i) sum += at(i);
        for (int x = 0; x < count; ++x) {
            // k is 65536 / window in 16-bit fixed point. With radius 1, k is 21845, and a window
            // of three 255s gives (765 * 21845 + 32768) >> 16 = 255.
            line[x * stride] = static_cast<std::uint8_t>((std::uint64_t(sum) * k + 32768) >> 16);
            // Slides the window one pixel on: the entering pixel is added and the leaving one
            // removed, with indices clamped to the edges.
            sum += at(x + radius + 1);
            sum -= at(x - radius);
        }
    }
}

// Runs work(first, last) over [0, count) in contiguous chunks, one thread each, when the count is
// above 255; otherwise on the calling thread.
void ForChunks(int count, const std::function<void(int, int)>& work) {
    unsigned threads = std::thread::hardware_concurrency();
    if (threads == 0) threads = 1;
    threads = std::min(threads, 16u);
    if (count <= 255 || threads == 1) {
        work(0, count);
        return;
    }
    // Chunks are disjoint ranges of lines, so no two threads write the same bytes; for example,
    // 1080 rows over 8 threads are 135 rows each.
    const int chunk = static_cast<int>((count + threads - 1) / threads);
    std::vector<std::thread> running;
    for (int first = 0; first < count; first += chunk) {
        const int last = std::min(count, first + chunk);
        running.emplace_back([&work, first, last] { work(first, last); });
    }
    for (std::thread& thread : running) thread.join();
}

}  // namespace

void BoxBlur(std::uint8_t* pixels, int width, int height, int channels, int radius, int passes) {
    if (!pixels || width < 1 || height < 1 || channels < 1 || radius < 1 || passes < 1) return;
    const std::uint32_t k = static_cast<std::uint32_t>(std::lround(65536.0 / (2 * radius + 1)));
    const std::ptrdiff_t rowBytes = std::ptrdiff_t(width) * channels;
    ForChunks(height, [&](int first, int last) {
        std::vector<std::uint8_t> copy;
        for (int y = first; y < last; ++y)
            for (int c = 0; c < channels; ++c)
                BlurLine(pixels + y * rowBytes + c, width, channels, radius, passes, k, copy);
    });
    ForChunks(width, [&](int first, int last) {
        std::vector<std::uint8_t> copy;
        for (int x = first; x < last; ++x)
            for (int c = 0; c < channels; ++c)
                BlurLine(pixels + std::ptrdiff_t(x) * channels + c, height, rowBytes, radius, passes, k, copy);
    });
}
