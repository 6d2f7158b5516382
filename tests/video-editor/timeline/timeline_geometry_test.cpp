// The timeline's arithmetic: positions, removed ranges, marker limits and time texts.
#include <gtest/gtest.h>

#include "video-editor/timeline/timeline_geometry.h"

namespace {

TEST(TimelineGeometry, TimeAndPosition) {
    const struct {
        double time, duration, width, x;
    } cases[] = {
        {0, 10, 600, 14}, {10, 10, 600, 586}, {5, 10, 600, 300}, {2.5, 10, 228, 64},
        {3, 0, 600, 14},  // no video: everything at the margin
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_DOUBLE_EQ(TimelineX(c.time, c.duration, c.width), c.x);
        if (c.duration > 0) {
            EXPECT_NEAR(TimelineTimeAt(c.x, c.duration, c.width), c.time, 1e-9);
        }
    }
    const struct {
        double x, duration, width, time;
    } inverse[] = {
        {0, 10, 600, 0},      // left of the track
        {700, 10, 600, 10},   // right of it
        {20, 10, 28, 0},      // no usable width
        {20, 10, 10, 0},      // negative usable width
        {300, 0, 600, 0},     // no video
    };
    for (auto c : inverse) EXPECT_DOUBLE_EQ(TimelineTimeAt(c.x, c.duration, c.width), c.time) << c.x;
}

TEST(TimelineGeometry, RemovedRanges) {
    const struct {
        const char* name;
        PieceList pieces;
        double duration;
        std::vector<Piece> removed;
    } cases[] = {
        {"whole video", {{0, 10}}, 10, {}},
        {"cut in the middle", {{0, 3}, {5, 10}}, 10, {{3, 5}}},
        {"edges kept off", {{2, 4}}, 10, {{0, 2}, {4, 10}}},
        {"gap under 0.01 s", {{0, 3}, {3.005, 10}}, 10, {}},
        {"tail under 0.01 s", {{0, 9.995}}, 10, {}},
        {"no pieces", {}, 10, {{0, 10}}},
        {"three pieces", {{0, 1}, {2, 3}, {4, 5}}, 6, {{1, 2}, {3, 4}, {5, 6}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RemovedRanges(c.pieces, c.duration), c.removed);
    }
}

TEST(TimelineGeometry, MarkersKeepTheirDistance) {
    const struct {
        double time, other, duration, start, end;
    } cases[] = {
        // time, the other marker, duration, start marker result, end marker result
        {5.97, 6, 10, 5.9, 6.1},
        {-1, 6, 10, 0, 6.1},
        {12, 2, 10, 1.9, 10},
        {0.05, 0.05, 10, 0, 0.15},
        {3, 8, 10, 3, 8.1},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_NEAR(DraggedSelectionStart(c.time, c.other), c.start, 1e-9);
        EXPECT_NEAR(DraggedSelectionEnd(c.time, c.other, c.duration), c.end, 1e-9);
    }
}

TEST(TimelineGeometry, PressTakesMarkerOrCursor) {
    // Duration 10 over 600 units: selection 2..6 has its markers at x 128.4 and 357.2.
    const struct {
        double x;
        TimelineDrag drag;
    } cases[] = {
        {128.4, TimelineDrag::StartMarker}, {136.4, TimelineDrag::StartMarker}, {120.4, TimelineDrag::StartMarker},
        {137, TimelineDrag::Cursor},        {349.2, TimelineDrag::EndMarker},   {365, TimelineDrag::EndMarker},
        {366, TimelineDrag::Cursor},        {14, TimelineDrag::Cursor},
    };
    for (auto c : cases) EXPECT_EQ(TimelineHit(c.x, 2, 6, 10, 600), c.drag) << c.x;
    // Markers on top of each other: the start marker wins.
    EXPECT_EQ(TimelineHit(300, 5, 5.05, 10, 600), TimelineDrag::StartMarker);
}

TEST(TimelineGeometry, TimeTexts) {
    const struct {
        double seconds;
        const wchar_t* text;
    } cases[] = {
        {0, L"00:00.00"}, {5.5, L"00:05.50"}, {62.5, L"01:02.50"}, {3599.99, L"59:59.99"}, {6000, L"100:00.00"},
        {-3, L"00:00.00"},
    };
    for (auto c : cases) EXPECT_EQ(FormatTimelineTime(c.seconds), c.text) << c.seconds;
}

}  // namespace
