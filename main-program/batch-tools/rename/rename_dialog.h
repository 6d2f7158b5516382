#pragma once
// The modal "Пакетное переименование" dialog: a name pattern with a running number, a find and
// replace on the current name and a letter case, with a live preview of old and new names; the
// files are renamed through temporary names, so that they may exchange names among themselves.
#include <windows.h>

#include <string>
#include <vector>

// Control ids of the dialog.
inline constexpr int kRenameUsePatternId = 100;
inline constexpr int kRenamePatternId = 101;
inline constexpr int kRenameStartId = 102;
inline constexpr int kRenameStartSpinId = 103;
inline constexpr int kRenameCaseId = 104;
inline constexpr int kRenamePreviewId = 105;
inline constexpr int kRenameHintId = 106;
inline constexpr int kRenameFindId = 107;
inline constexpr int kRenameReplaceId = 108;
inline constexpr int kRenameApplyId = IDOK;      // "Переименовать", also Enter
inline constexpr int kRenameCancelId = IDCANCEL;  // "Отмена", also Escape

// The largest start number the dialog offers.
inline constexpr int kRenameStartMaximum = 999999;

// The start number as typed into its field: the leading decimal digits (at most up to
// kRenameStartMaximum), 0 when there are none. The names count from at least 1 whatever it is.
int ParseRenameStart(const std::wstring& text);

// Shows the dialog over `owner` for the files (full paths, all in one folder, in the order given)
// and renames them when the user asks for it. True when the new names were applied; then
// `firstNewName`, when given, receives the file name the first path has afterwards (its new name, or
// its old one when it could not take the new one). An empty list returns
// false at once. The dialog's values are stored in the settings and saved on every attempt.
bool ShowBatchRenameDialog(HWND owner, const std::vector<std::wstring>& paths, std::wstring* firstNewName);
