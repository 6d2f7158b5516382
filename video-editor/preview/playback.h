#pragma once
// Preview playback through the kept pieces: where it starts and how a tick moves it on. The cut
// ranges between pieces are skipped; after the last piece it stops.
#include <optional>

#include "video-editor/timeline/piece.h"

// Where pressing play at this position starts: inside a piece, the position itself; before a
// piece, that piece's start; past the last piece, the first piece's start (0 when it starts at
// 0 or earlier). Nothing without pieces.
std::optional<double> PlaybackStart(const PieceList& pieces, double position);

// The position after dt seconds (a negative dt counts as 0, at most 0.5 counts); nothing when no
// piece is left, and playback stops.
std::optional<double> PlaybackAdvance(const PieceList& pieces, double position, double dt);

// The longest step a tick makes, so that a stalled window does not jump far.
constexpr double kPlaybackMaxStep = 0.5;
