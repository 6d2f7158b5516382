/*
 * Converts between seconds and horizontal positions on the track, in device-independent units. It
 * also finds the uncovered ranges that are drawn dark, limits where dragged markers may go, and
 * tells which part of the control a press takes. The functions keep no state; the caller passes
 * the current duration, selection and control width on every call.
 */
#include "video-editor/timeline/timeline_geometry.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

double TimelineX(double time, double duration, double widthDip) {
    if (duration <= 0) return kTimelineMargin;
    // Maps time linearly across the track between the two margins. For width 228 and duration 10,
    // time 5 lies at 14 + 200 * 0.5 = 114.
    return kTimelineMargin + (widthDip - 2 * kTimelineMargin) * time / duration;
}

double TimelineTimeAt(double x, double duration, double widthDip) {
    const double usable = widthDip - 2 * kTimelineMargin;
    if (usable <= 0 || duration <= 0) return 0;
    // The inverse of TimelineX, clamped so a press in a margin gives 0 or the duration.
    return std::clamp((x - kTimelineMargin) * duration / usable, 0.0, duration);
}

std::vector<Piece> RemovedRanges(const PieceList& pieces, double duration) {
    std::vector<Piece> removed;
    double e = 0;
    for (const Piece& p : pieces) {
        // e is the furthest end seen so far, so a piece starting inside an earlier one yields no
        // gap. Gaps of 0.01 s or less are ignored.
        if (p.start > e + 0.01) removed.push_back({e, p.start});
        e = std::max(e, p.end);
    }
    if (e + 0.01 < duration) removed.push_back({e, duration});
    return removed;
}

double DraggedSelectionStart(double time, double selectionEnd) {
    // With end 5, time 4.95 gives 4.9, so the start marker stays kTimelineMinSelection before the
    // end.
    return std::max(0.0, std::min(time, selectionEnd - kTimelineMinSelection));
}

double DraggedSelectionEnd(double time, double selectionStart, double duration) {
    return std::min(duration, std::max(time, selectionStart + kTimelineMinSelection));
}

TimelineDrag TimelineHit(double x, double selectionStart, double selectionEnd, double duration, double widthDip) {
    // The start marker is tested first, so when both markers lie within the grip a press takes the
    // start marker.
    if (std::fabs(x - TimelineX(selectionStart, duration, widthDip)) <= kTimelineMarkerGrip)
        return TimelineDrag::StartMarker;
    if (std::fabs(x - TimelineX(selectionEnd, duration, widthDip)) <= kTimelineMarkerGrip)
        return TimelineDrag::EndMarker;
    return TimelineDrag::Cursor;
}

std::wstring FormatTimelineTime(double seconds) {
    if (!(seconds >= 0)) seconds = 0;
    // Capping at 1e9 minutes keeps the int cast in range for very large inputs.
    const int minutes = static_cast<int>(std::min(seconds / 60, 1e9));
    wchar_t text[64];
    std::swprintf(text, 64, L"%02d:%05.2f", minutes, seconds - minutes * 60.0);
    return text;
}
