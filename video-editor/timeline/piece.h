#pragma once
// One kept range of the source video, in seconds. The editor keeps an ordered list of pieces
// that do not overlap; an export joins them.
#include <vector>

struct Piece {
    double start = 0;
    double end = 0;
    bool operator==(const Piece&) const = default;
};

using PieceList = std::vector<Piece>;
