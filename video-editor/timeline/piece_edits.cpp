/*
 * Implements the keep, cut and reset edits on the piece list and builds the read-out text shown
 * under the timeline. Keep and cut each build a fresh list and swap it into the caller's list only
 * when at least one piece survives. A refused edit therefore leaves the pieces untouched and
 * returns a message and title for the caller to show. The read-out formats the selection, then
 * either names the whole video or counts and sums the pieces the export will join.
 */
#include "video-editor/timeline/piece_edits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const wchar_t kNothingToKeepTitle[] = L"Нечего оставлять";

// Formats one double into a 64-character buffer, so it suits short numbers only, e.g. "%.2f" of
// 3.5 gives "3.50".
std::wstring Printf(const wchar_t* format, double value) {
    wchar_t buffer[64];
    std::swprintf(buffer, 64, format, value);
    return buffer;
}

}  // namespace

// Each piece is clipped to the selection by taking the later start and the earlier end. For piece
// (2, 10) and selection (5, 20) the result is (5, 10). A piece wholly outside the selection gets
// end <= start and is dropped, as is any sliver no longer than kMinPieceSeconds.
PieceEditResult KeepSelection(PieceList& pieces, double duration, double selectionStart, double selectionEnd) {
    PieceEditResult result;
    // Written as !(duration > 0) so a NaN duration also returns an unapplied result with an empty
    // message.
    if (!(duration > 0)) return result;
    PieceList kept;
    for (const Piece& piece : pieces) {
        const double start = std::max(piece.start, selectionStart);
        const double end = std::min(piece.end, selectionEnd);
        if (end - start > kMinPieceSeconds) kept.push_back({start, end});
    }
    if (kept.empty()) {
        result.message = L"После такой обрезки не останется ни одного кадра.";
        result.title = kNothingToKeepTitle;
        return result;
    }
    pieces = std::move(kept);
    result.applied = true;
    return result;
}

// A piece lying wholly before a or after b, with 1 ms of tolerance, is kept whole. A piece the
// selection overlaps is split into the part before a and the part after b, and each part is
// dropped unless it is longer than kMinPieceSeconds. Piece (0, 10) with selection (3, 4) gives (0,
// 3) and (4, 10). Selection (0.02, 10) gives only (0, 0.02), which is then dropped.
PieceEditResult CutSelection(PieceList& pieces, double duration, double selectionStart, double selectionEnd) {
    PieceEditResult result;
    if (!(duration > 0)) return result;
    const double a = selectionStart;
    const double b = selectionEnd;
    PieceList kept;
    for (const Piece& piece : pieces) {
        if (a + 0.001 >= piece.end || b - 0.001 <= piece.start) {
            kept.push_back(piece);
            continue;
        }
        if (a - piece.start > kMinPieceSeconds) kept.push_back({piece.start, a});
        if (piece.end - b > kMinPieceSeconds) kept.push_back({b, piece.end});
    }
    if (kept.empty()) {
        result.message = L"Так вырежется весь ролик. Выделите часть поменьше.";
        result.title = kNothingToKeepTitle;
        return result;
    }
    pieces = std::move(kept);
    result.applied = true;
    return result;
}

PieceList ResetPieces(double duration) {
    // A negative or NaN duration gives the single piece (0, 0).
    return PieceList{Piece{0, duration > 0 ? duration : 0}};
}

std::wstring FormatMinutesSeconds(double seconds) {
    const int minutes = static_cast<int>(seconds / 60);
    wchar_t buffer[64];
    std::swprintf(buffer, 64, L"%02d:%05.2f", minutes, seconds - minutes * 60.0);
    return buffer;
}

// Picks the Russian plural form from the last digit and the last two digits. 1, 21 and 101 take
// the first word. 2 to 4 and 22 to 24 take the second. 0, 5 to 20, 25 and 111 take the third.
const wchar_t* PieceCountWord(std::size_t count) {
    const std::size_t last = count % 10;
    const std::size_t lastTwo = count % 100;
    if (last == 1 && lastTwo != 11) return L"кусок";
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) return L"куска";
    return L"кусков";
}

std::wstring SelectionReadout(double duration, double selectionStart, double selectionEnd, const PieceList& pieces) {
    if (!(duration > 0)) return L"\u2014";
    std::wstring text = L"Выделено: от " + FormatMinutesSeconds(selectionStart) + L" до " +
                        FormatMinutesSeconds(selectionEnd) + L" (" +
                        Printf(L"%.2f", selectionEnd - selectionStart) + L" с)";
    // A single piece that starts within kMinPieceSeconds of 0 and ends within it of the duration
    // counts as the whole video, e.g. (0.03, 59.97) for a 60 s video.
    const bool whole = pieces.size() == 1 && pieces[0].start <= kMinPieceSeconds &&
                       pieces[0].end >= duration - kMinPieceSeconds;
    if (whole) return text + L"   \u00b7   в файл пойдёт весь ролик, " + Printf(L"%.2f", duration) + L" с";
    double total = 0;
    // A piece with end before start adds nothing to the total instead of subtracting.
    for (const Piece& piece : pieces) total += std::max(0.0, piece.end - piece.start);
    return text + L"   \u00b7   в файл пойдёт " + std::to_wstring(pieces.size()) + L" " + PieceCountWord(pieces.size()) + L", " +
           Printf(L"%.2f", total) + L" с из " + Printf(L"%.2f", duration) + L" с";
}
