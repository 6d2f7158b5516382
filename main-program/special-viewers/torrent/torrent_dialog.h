#pragma once
// The modal "Содержимое торрента" dialog: the torrent's name, size line, summary, the list of its
// files and a button that copies the magnet link to the clipboard.
#include <windows.h>

#include <string>

// Control ids of the dialog.
inline constexpr int kTorrentNameId = 100;
inline constexpr int kTorrentSizeId = 101;
inline constexpr int kTorrentSummaryId = 102;
inline constexpr int kTorrentFilesId = 103;
inline constexpr int kTorrentCopyMagnetId = 104;
inline constexpr int kTorrentCloseId = 105;

// Reads the torrent and shows the dialog over `owner` until it is closed. A file that cannot be
// read gives a warning box owned by `owner` instead. True when the dialog was shown.
bool ShowTorrentDialog(HWND owner, const std::wstring& path);
