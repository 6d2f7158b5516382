// The percent of ffmpeg's progress lines and the cutting of its output into lines.
#include "video-editor/ffmpeg/progress_line.h"

#include <gtest/gtest.h>

TEST(ProgressPercent, Lines) {
    struct Case {
        const char* line;
        double seconds;
        std::optional<int> percent;
    };
    // The rules these cases trace: out_time_ms and out_time_us are both read as microseconds, so
    // 30000000 of 60 s gives 50. N/A or an empty value counts as 0. A negative value, or a
    // duration of zero or less, gives no answer. The percent is truncated (59999999 gives 99) and
    // capped at 100, even past 64-bit range. A leading space or '+' is accepted and trailing
    // characters are ignored. Anything starting with "progress=end" gives 100 for any duration.
    // Other keys, the clock form and a line with a leading space give nothing.
    const Case cases[] = {
        {"out_time_ms=30000000", 60, 50},
        {"out_time_us=30000000", 60, 50},
        {"out_time_us=N/A", 60, 0},
        {"out_time_us=", 60, 0},
        {"out_time_us=-5", 60, std::nullopt},
        {"out_time_ms=-9223372036854775808", 60, std::nullopt},
        {"out_time_us=59999999", 60, 99},
        {"out_time_us=60000000", 60, 100},
        {"out_time_us=120000000", 60, 100},
        {"out_time_us=99999999999999999999999", 60, 100},
        {"out_time_us= +1500000", 3, 50},
        {"out_time_us=1500000x", 3, 50},
        {"out_time_us=1500000", 0, std::nullopt},
        {"out_time_us=1500000", -1, std::nullopt},
        {"out_time_us=7", 1e-9, 100},
        {"out_time=00:00:01.500000", 3, std::nullopt},
        {"out_time_us", 3, std::nullopt},
        {"progress=continue", 3, std::nullopt},
        {"progress=end", 3, 100},
        {"progress=end", 0, 100},
        {"progress=ended", 3, 100},
        {"progress=en", 3, std::nullopt},
        {" progress=end", 3, std::nullopt},
        {"frame=10", 3, std::nullopt},
        {"", 3, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ProgressPercent(c.line, c.seconds), c.percent) << c.line << " / " << c.seconds;
}

TEST(LineSplitter, CutsAtLineEndsInAnyChunking) {
    struct Case {
        const char* name;
        std::string stream;
        std::vector<std::string> lines;
    };
    const std::string longLine(5000, 'x');
    // LF, CRLF and a lone CR each end a line. Empty lines vanish but spaces are kept. Finish
    // returns an unterminated tail. A line over 4096 bytes keeps its first 4096 and drops the
    // rest, so 5000 x's give 4096.
    const Case cases[] = {
        {"LF", "a\nb\n", {"a", "b"}},
        {"CRLF", "a\r\nb\r\n", {"a", "b"}},
        {"CR progress", "frame=1\rframe=2\rframe=3", {"frame=1", "frame=2", "frame=3"}},
        {"blank lines dropped", "\n\n\r\r\na\n\n\nb", {"a", "b"}},
        {"spaces are not blank here", "  \n", {"  "}},
        {"unfinished last line", "x=1\ny=2", {"x=1", "y=2"}},
        {"nothing", "", {}},
        {"long line cut", longLine + "\nnext\n", {std::string(4096, 'x'), "next"}},
        {"exactly the limit", std::string(4096, 'y') + "\n", {std::string(4096, 'y')}},
        {"raw bytes", std::string("\x00\xFF\xD0\n", 4), {std::string("\x00\xFF\xD0", 3)}},
    };
    for (const Case& c : cases) {
        // Whole, byte by byte, and in chunks of 7.
        for (std::size_t chunk : {c.stream.size() + 1, std::size_t(1), std::size_t(7)}) {
            LineSplitter splitter;
            std::vector<std::string> lines;
            for (std::size_t at = 0; at < c.stream.size(); at += chunk) {
                splitter.Feed(std::string_view(c.stream).substr(at, chunk), lines);
            }
            splitter.Finish(lines);
            EXPECT_EQ(lines, c.lines) << c.name << " in chunks of " << chunk;
        }
    }
}
