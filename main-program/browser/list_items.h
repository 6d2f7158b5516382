#pragma once
// Building the file list's rows from a folder's entries, the kinds of file a row can be,
// and finding rows again by name.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "main-program/browser/list_item.h"

// The list's own extension tables (with the dot, compared case-insensitively). The list marks
// only these seven as videos: it is a narrower set than the fourteen of IsVideoFile, which other
// parts of the program use to decide what a video player may open.
extern const std::array<const wchar_t*, 7> kListVideoExtensions;
extern const std::array<const wchar_t*, 2> kComicExtensions;
extern const std::array<const wchar_t*, 1> kDrawingExtensions;
extern const std::array<const wchar_t*, 1> kTorrentExtensions;
extern const std::array<const wchar_t*, 3> kModelExtensions;
extern const std::array<const wchar_t*, 1> kJsonExtensions;

bool IsListVideoFile(std::wstring_view name);
bool IsComicFile(std::wstring_view name);
bool IsDrawingFile(std::wstring_view name);
bool IsTorrentFile(std::wstring_view name);
bool IsModelFile(std::wstring_view name);
bool IsJsonFile(std::wstring_view name);

// Sets video, comic, drawing, torrent, model and JSON from the row's name; all false for folders.
void SetKindFlags(ListItem& row);
// A row for an entry: name, size, time, picture and folder flags copied, kinds from the name.
ListItem MakeRow(const FolderEntry& entry);
// The ".." row: folder and parent, size 0, time 0.
ListItem MakeParentRow();
// The rows for a folder: ".." first unless the folder is a root, then one row per entry in
// entry order.
std::vector<ListItem> BuildItems(const std::wstring& folder, const std::vector<FolderEntry>& entries);

// The name in lower case as the file system folds it (invariant, not the user's language);
// used wherever rows are matched by lower-case name.
std::wstring LowerName(std::wstring_view name);

// The first row whose name equals the name ignoring case, or -1.
int FindNameNoCase(const std::vector<ListItem>& rows, std::wstring_view name);
// FindName: the first row named so ignoring case; failing that, the first row whose name
// without extension (before its last ".") equals the name without extension, so that a file
// is found again after its extension changed (e.g. after a conversion). -1 when neither.
int FindName(const std::vector<ListItem>& rows, std::wstring_view name);
// Where an asynchronous result for a row belongs: the hinted index when that row still has
// exactly this name, else the first row with exactly this name, else -1.
int FindRowForResult(const std::vector<ListItem>& rows, int hint, std::wstring_view name);
