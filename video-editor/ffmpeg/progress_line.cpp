/*
 * Turns ffmpeg's pipe output into lines and progress percents with no system call. LineSplitter
 * keeps the unfinished line between Feed calls, and Finish flushes it at the end of the stream.
 * ProgressPercent reads one finished line at a time and relies on ReadInt64 for the number after
 * the equals sign.
 */
#include "video-editor/ffmpeg/progress_line.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// strtoll's reading of base-10 text: leading white space, an optional sign, digits; no digits
// gives 0; overflow gives the nearest limit.
std::int64_t ReadInt64(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Accumulated as a negative number, which reaches the minimum too.
    std::int64_t value = 0;
    bool overflow = false;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        if (overflow) continue;
        // Stops before value * 10 - digit would go below the minimum. The loop still consumes the
        // remaining digits, so they cannot change the clamped result.
        if (value < (kMin + digit) / 10) {
            overflow = true;
            continue;
        }
        value = value * 10 - digit;
    }
    if (overflow) return negative ? kMin : std::numeric_limits<std::int64_t>::max();
    if (negative) return value;
    // Negating is exact except at the minimum, which only the text 9223372036854775808 reaches;
    // that clamps to the maximum like any other positive overflow.
    return value == kMin ? std::numeric_limits<std::int64_t>::max() : -value;
}

}  // namespace

std::optional<int> ProgressPercent(std::string_view line, double expectedSeconds) {
    if (line.size() >= 12 && (StartsWith(line, "out_time_us=") || StartsWith(line, "out_time_ms=")) &&
        expectedSeconds > 0) {
        const std::int64_t microseconds = ReadInt64(line.substr(line.find('=') + 1));
        if (microseconds < 0) return std::nullopt;
        // For 30 expected seconds and V = 15000000: 15000000 / 10000 = 1500, and 1500 / 30 = 50
        // percent.
        const double percent = std::trunc(static_cast<double>(microseconds) / 10000.0 / expectedSeconds);
        return percent >= 100 ? 100 : static_cast<int>(percent);
    }
    if (StartsWith(line, "progress=end")) return 100;
    return std::nullopt;
}

void LineSplitter::Feed(std::string_view bytes, std::vector<std::string>& lines) {
    for (char c : bytes) {
        if (c == '\n' || c == '\r') {
            // A carriage return followed by a line feed ends the line once, because the empty line
            // between them is dropped. Clearing after the move guarantees current_ is empty.
            if (!current_.empty()) lines.push_back(std::move(current_));
            current_.clear();
            continue;
        }
        if (current_.size() < kMaxLineBytes) current_ += c;
    }
}

void LineSplitter::Finish(std::vector<std::string>& lines) {
    if (!current_.empty()) lines.push_back(std::move(current_));
    current_.clear();
}
