#pragma once
// ffmpeg's output as the export reads it: the bytes of a pipe cut into lines, and the progress
// percent that a "-progress pipe:1" line stands for. Plain C++ (no system headers), so both are
// fuzzed natively.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The percent a progress line sets, for a job expected to last expectedSeconds:
//  - "out_time_us=V" or "out_time_ms=V" (both microseconds, whatever the name says) with an
//    expected duration above 0: min(100, trunc(V / 10000 / d)); V is read as a signed 64-bit
//    decimal the way strtoll reads it (so "N/A" is 0); a negative V is ignored (no percent);
//  - otherwise a line starting with "progress=end": 100;
//  - any other line: no percent.
std::optional<int> ProgressPercent(std::string_view line, double expectedSeconds);

// Cuts a byte stream into lines: a line feed or a carriage return ends a line, empty lines are
// dropped, and a line longer than kMaxLineBytes keeps its first kMaxLineBytes bytes (the rest up
// to its end is dropped), so memory stays bounded whatever the stream holds.
class LineSplitter {
public:
    static constexpr std::size_t kMaxLineBytes = 4096;

    // Adds bytes; appends the lines they complete to `lines`.
    void Feed(std::string_view bytes, std::vector<std::string>& lines);
    // The end of the stream: a non-empty unfinished line is appended too.
    void Finish(std::vector<std::string>& lines);

private:
    std::string current_;
};
