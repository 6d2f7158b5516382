#pragma once
// The timeline's arithmetic: where a time lies across the control, which ranges show as removed,
// how the markers may move and how a time is written. Plain functions the window and its tests
// share; units are device-independent.
#include <string>
#include <vector>

#include "video-editor/timeline/piece.h"

// The margin left and right of the track.
constexpr double kTimelineMargin = 14;
// How close (in units) a press must be to a marker to take it.
constexpr double kTimelineMarkerGrip = 8;
// The least distance between the two markers, in seconds.
constexpr double kTimelineMinSelection = 0.1;

// x of a time for a control Wd units wide; the margin when there is no duration.
double TimelineX(double time, double duration, double widthDip);
// The time under x, within 0..duration; 0 when the track has no width.
double TimelineTimeAt(double x, double duration, double widthDip);

// The ranges not covered by the pieces: gaps of more than 0.01 s between them and after the
// last one up to the duration.
std::vector<Piece> RemovedRanges(const PieceList& pieces, double duration);

// A start marker dragged to a time stays 0.1 s before the end and not below 0; an end marker
// stays 0.1 s after the start and not past the duration.
double DraggedSelectionStart(double time, double selectionEnd);
double DraggedSelectionEnd(double time, double selectionStart, double duration);

// Drag modes: none, the start marker, the end marker, the cursor.
enum class TimelineDrag { None = 0, StartMarker = 1, EndMarker = 2, Cursor = 3 };
// What a press at x takes: a marker within the grip (the start marker first), else the cursor.
TimelineDrag TimelineHit(double x, double selectionStart, double selectionEnd, double duration, double widthDip);

// "mm:ss.ss" (minutes with two digits at least, seconds with two decimals).
std::wstring FormatTimelineTime(double seconds);
