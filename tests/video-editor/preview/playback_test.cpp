// Playback through the kept pieces: where it starts and how ticks move it on.
#include <gtest/gtest.h>

#include "video-editor/preview/playback.h"

namespace {

// Kept ranges [1, 3] and [5, 8]; the span from 3 to 5 is removed.
const PieceList kTwoPieces = {{1, 3}, {5, 8}};
constexpr double kStop = -1;  // the table's mark for "playback stops"

// A piece's end counts as outside it, so 3 moves to 5. Beyond the last piece, playback restarts at
// the first piece's start, raised to 0 when that start is negative.
TEST(Playback, StartPosition) {
    const struct {
        const char* name;
        PieceList pieces;
        double position, start;
    } cases[] = {
        {"inside a piece", kTwoPieces, 2, 2},
        {"at a piece's start", kTwoPieces, 5, 5},
        {"before the first piece", kTwoPieces, 0.5, 1},
        {"in a removed range", kTwoPieces, 4, 5},
        {"at the end of a piece", kTwoPieces, 3, 5},
        {"past the last piece", kTwoPieces, 8, 1},
        {"past the last, first starts at 0", {{0, 3}}, 9, 0},
        {"past the last, first starts below 0", {{-0.5, 3}}, 9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto start = PlaybackStart(c.pieces, c.position);
        ASSERT_TRUE(start.has_value());
        EXPECT_DOUBLE_EQ(*start, c.start);
    }
    EXPECT_FALSE(PlaybackStart({}, 0).has_value());
}

// Each case adds dt to a position. 2.98 + 0.04 = 3.02 leaves the first piece, so it jumps to 5. A
// negative dt moves nothing. A 30-second dt is cut to 0.5, so 1 becomes 1.5.
TEST(Playback, Ticks) {
    const struct {
        const char* name;
        double position, dt, next;
    } cases[] = {
        {"within a piece", 1.5, 0.04, 1.54},
        {"into the cut range: next piece's start", 2.98, 0.04, 5},
        {"end of a piece exactly", 2.96, 0.04, 5},
        {"end of the last piece stops", 7.98, 0.04, kStop},
        {"negative elapsed time stays", 2, -5, 2},
        {"long stall moves half a second", 1, 30, 1.5},
        {"past everything", 9, 0.04, kStop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto next = PlaybackAdvance(kTwoPieces, c.position, c.dt);
        if (c.next == kStop) {
            EXPECT_FALSE(next.has_value());
        } else {
            ASSERT_TRUE(next.has_value());
            EXPECT_NEAR(*next, c.next, 1e-9);
        }
    }
    // Without pieces there is nothing to play.
    EXPECT_FALSE(PlaybackAdvance({}, 0, 0.04).has_value());
}

}  // namespace
