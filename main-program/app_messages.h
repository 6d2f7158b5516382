#pragma once
// Every private window message of ZAV Glimra, in one place so that no two windows reuse a number
// by accident. Each line says who sends it, who receives it and what travels with it. A payload
// "owned by the receiver" is a heap object posted with PostOwned (common/posted_payload.h): the
// receiver takes it with TakeOwned, the sender frees it when the post fails, and the receiver
// drains the queued ones with DrainOwned when its window is destroyed.
#include <windows.h>

// The viewer (main-program/viewer/) ------------------------------------------------------------

// Loader thread -> viewer window. lParam: DecodeResult, owned by the viewer.
inline constexpr UINT WM_VIEWER_DECODED = WM_APP + 1;
// Viewer -> itself after the first picture is shown: build the folder's list. No payload.
inline constexpr UINT WM_VIEWER_BUILD_LIST = WM_APP + 2;
// Viewer -> itself after the first paint: mark the full-screen window for the taskbar (wParam 1).
inline constexpr UINT WM_VIEWER_MARK_FULLSCREEN = WM_APP + 3;
// An owned viewer -> its owner (the browser) when the viewer closes. lParam: std::wstring with
// the path shown last, owned by the owner, which selects that file.
inline constexpr UINT WM_VIEWER_CLOSED = WM_APP + 20;

// The browser (main-program/browser/) ----------------------------------------------------------

// Preview-pool job -> browser window. lParam: PreviewResult, owned by the browser (its pane).
inline constexpr UINT WM_BROWSER_PREVIEW_READY = WM_APP + 30;
// Thumbnail-pool job -> browser window. lParam: ThumbResult (with its tile bitmap), owned by the
// browser.
inline constexpr UINT WM_BROWSER_THUMB_READY = WM_APP + 31;
// Thumbnail-pool job -> browser window. lParam: InfoResult, owned by the browser.
inline constexpr UINT WM_BROWSER_INFO_READY = WM_APP + 32;
// Splitter -> browser window, sent while dragging. wParam: the splitter's control id; lParam: the
// pointer's x in the browser's client area. No payload.
// Browser -> itself on activation: give the list the focus back. No payload.
inline constexpr UINT WM_BROWSER_REFOCUS_LIST = WM_APP + 34;
// Browser -> itself after a rename: reload and restore the selection. No payload.
inline constexpr UINT WM_BROWSER_RESTORE_SELECTION = WM_APP + 35;
// Browser -> itself when the list paints rows or its selection changes, at most one queued:
// preview the focused row and ask for the information of the rows on screen. No payload.
inline constexpr UINT WM_BROWSER_TICK = WM_APP + 36;
// Browser -> itself after a view change: select the remembered name. No payload.
inline constexpr UINT WM_BROWSER_SELECT_NAME = WM_APP + 37;
// Folder watcher thread -> browser window: something in the folder changed. No payload; the
// watcher posts again only after the browser acknowledges.
inline constexpr UINT WM_BROWSER_FOLDER_CHANGED = WM_APP + 38;
// Preview-pool job -> browser window: a JSON file read for the preview. lParam: JsonResult
// (main-program/browser/preview_pane.h), owned by the browser (its pane).
inline constexpr UINT WM_BROWSER_JSON_READY = WM_APP + 43;
// Preview-pool job -> browser window: a refresh's reading of the folder. lParam: FolderReading,
// owned by the browser.
inline constexpr UINT WM_BROWSER_REFRESH_READY = WM_APP + 44;
// A drop target of the browser (the list's or the tree's) -> browser window, posted from
// IDropTarget::Drop so that the transfer runs after the drag has ended. lParam: DroppedFiles
// (main-program/file-operations/drag_drop.h), owned by the browser, which drains the queued ones
// when its window is destroyed.
inline constexpr UINT WM_BROWSER_DROP_FILES = WM_APP + 45;

// The batch tools (main-program/batch-tools/) ---------------------------------------------------

// Conversion worker -> convert dialog: a file is being started. wParam: its index in the list;
// lParam: std::wstring with its file name, owned by the dialog, which drains the queued ones
// when it is destroyed.
inline constexpr UINT WM_CONVERT_FILE_STARTED = WM_APP + 60;
// Conversion worker -> convert dialog: the run has ended (the worker is about to return; the
// dialog joins it and reads the summary). No payload.
inline constexpr UINT WM_CONVERT_FINISHED = WM_APP + 61;
