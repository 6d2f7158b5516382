#pragma once
// The video editor's private window messages, all posted to the main window. Messages with an
// owned payload carry it in lParam (common/posted_payload.h); the window frees what is still
// queued when it is destroyed.
#include <windows.h>

// lParam: an owned VideoFrame decoded by the frame worker.
constexpr UINT WM_APP_FRAME = WM_APP + 1;
// lParam: an owned std::string, one line of ffmpeg's standard output (the progress lines).
constexpr UINT WM_APP_PROGRESS_LINE = WM_APP + 2;
// lParam: an owned std::string, one line of ffmpeg's standard error (the log).
constexpr UINT WM_APP_LOG_LINE = WM_APP + 3;
// wParam: ffmpeg's exit code.
constexpr UINT WM_APP_FFMPEG_DONE = WM_APP + 4;
// wParam: 0 crop, 1 blur region, 2 caption, 3 logo.
constexpr UINT WM_APP_CANVAS_CHANGED = WM_APP + 5;
// wParam: 0 cursor drag, 1 release, 2 selection changed, 3 marker drag.
constexpr UINT WM_APP_TIMELINE_CHANGED = WM_APP + 6;
// lParam: an owned OpenResult (video-editor/preview/frame_worker.h): the outcome of an open
// request the frame worker has finished.
constexpr UINT WM_APP_OPENED = WM_APP + 7;
