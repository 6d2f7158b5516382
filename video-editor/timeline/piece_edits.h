#pragma once
// The three edits of the kept pieces (keep the selection, cut it out, start over) and the text
// that tells the user what the selection is and what will go into the file. Plain functions over
// the piece list, so that the timeline window and the tests share them.
#include <string>

#include "video-editor/timeline/piece.h"

// The result of keep or cut: either the list was replaced, or the edit was refused because
// nothing would stay (the list is then unchanged and message/title say why).
struct PieceEditResult {
    bool applied = false;
    std::wstring message;
    std::wstring title;
};

// A piece shorter than this is dropped by keep and cut (and a gap shorter than this at either
// end of the video still counts as the whole video).
inline constexpr double kMinPieceSeconds = 0.05;

// Keeps only the parts of the pieces inside [selectionStart, selectionEnd]. Nothing happens
// without a video (duration <= 0).
PieceEditResult KeepSelection(PieceList& pieces, double duration, double selectionStart, double selectionEnd);

// Removes [selectionStart, selectionEnd] from the pieces. Nothing happens without a video.
PieceEditResult CutSelection(PieceList& pieces, double duration, double selectionStart, double selectionEnd);

// The list for a freshly opened or reset video: the single piece (0, duration). A video whose
// duration is unknown (0) still exports whole through the single piece (0, 0).
PieceList ResetPieces(double duration);

// "%02d:%05.2f": minutes and seconds.
std::wstring FormatMinutesSeconds(double seconds);

// "кусок", "куска" or "кусков" for a count.
const wchar_t* PieceCountWord(std::size_t count);

// The read-out under the timeline: the selection and what the export will contain.
std::wstring SelectionReadout(double duration, double selectionStart, double selectionEnd, const PieceList& pieces);
