#include "video-editor/preview/playback.h"

#include <algorithm>

namespace {

// The position q lands on: inside a piece, q; before one, its start; nothing past the last.
std::optional<double> Land(const PieceList& pieces, double q) {
    for (const Piece& p : pieces) {
        if (q < p.start) return p.start;
        if (q < p.end) return q;
    }
    return std::nullopt;
}

}  // namespace

std::optional<double> PlaybackStart(const PieceList& pieces, double position) {
    if (pieces.empty()) return std::nullopt;
    if (auto at = Land(pieces, position)) return at;
    return std::max(0.0, pieces.front().start);
}

std::optional<double> PlaybackAdvance(const PieceList& pieces, double position, double dt) {
    if (!(dt > 0)) dt = 0;
    dt = std::min(dt, kPlaybackMaxStep);
    return Land(pieces, position + dt);
}
