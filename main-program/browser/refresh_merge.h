#pragma once
// The window-free part of refreshing the file list after the folder changed on disk: deciding
// whether anything changed, carrying known picture information and thumbnails over to the
// new rows, and working out which rows to select, focus and scroll to so that the user keeps
// their place. Also the arithmetic of putting a saved selection back.
#include <cstdint>
#include <string>
#include <vector>

#include "main-program/browser/list_item.h"

// The user's place in the list as the list window reports it before a refresh.
struct ListPlace {
    int focused = -1;           // the focused row, -1 when no row has the focus (a selection
                                // without focus stays without focus)
    std::vector<int> selected;  // the selected rows
    int top = -1;               // the top visible row, -1 when unknown
};

// What is remembered of the old rows before they are replaced.
struct RefreshSnapshot {
    bool hadFocus = false;
    int focusedIndex = -1;
    ListItem focused;                      // the whole record of the focused row
    std::vector<std::wstring> selected;    // lower-case names of the selected rows
    bool hasTop = false;
    std::wstring top;                      // lower-case name of the top visible row
    std::vector<std::wstring> subfolders;  // lower-case names of the sub-folders, sorted
};

// True when the entries describe exactly the rows shown (".." aside): the same names, folder
// flags, sizes and modification times. Then a refresh has nothing to do.
bool FolderUnchanged(const std::vector<ListItem>& rows, const std::vector<FolderEntry>& entries);

RefreshSnapshot TakeRefreshSnapshot(const std::vector<ListItem>& rows, const ListPlace& place);

// The lower-case names of the rows that are sub-folders (".." is not one), sorted.
std::vector<std::wstring> SubfolderNames(const std::vector<ListItem>& rows);

// For every new row that matches an old one by lower-case name, folder flag, size and time:
// takes over information text and size (requested exactly when the text is known) and the
// thumbnail slot (requested exactly when a slot is held). Slots still need repairing against
// the thumbnail slot table afterwards.
void CarryOverKnown(const std::vector<ListItem>& oldRows, std::vector<ListItem>& newRows);

struct RefreshPlacement {
    std::vector<int> selected;  // rows to select, ascending
    int focused = -1;           // row to focus, -1 for none
    int top = -1;               // table mode: the row to bring back to the top, -1 to leave the scroll alone
};

// Rows selected before stay selected by name; the old focused row keeps the focus by name, or,
// when it is gone, the row at its old index (clamped to the last row) is selected and focused.
RefreshPlacement PlaceAfterRefresh(const RefreshSnapshot& before, const std::vector<ListItem>& rows);

// The preview must follow when nothing had the focus before, or the focused row now differs
// from the old one in name, folder flag, size or time.
bool PreviewNeedsTick(const RefreshSnapshot& before, const std::vector<ListItem>& rows, int focused);

struct RefreshOutcome {
    bool changed = false;            // false: the folder is as shown; leave everything alone
    std::vector<ListItem> rows;      // the new rows, sorted, with known information carried over
    RefreshPlacement place;
    bool subfoldersChanged = false;  // the folder tree's node of this folder needs rebuilding
    bool previewTick = false;        // post the tick so that the preview follows the focus
};

// Steps of a refresh once the folder has been read again: check for changes, remember the
// place, build and sort the new rows, carry over what is known, and place the user again.
RefreshOutcome MergeRefresh(const std::wstring& folder, const std::vector<ListItem>& oldRows, const ListPlace& place,
                            const std::vector<FolderEntry>& entries, int sortColumn, bool sortAscending);

// ---- refreshing with the folder read on a worker ----
//
// Reading a large folder takes about a second under Wine (10 us a file); a refresh after outside
// changes reads it on a worker, which also decides whether anything changed and builds and sorts
// the new rows; the interface thread only merges (carries over what is known, places the user).

// What is shown, one entry per row in row order (".." included, as a folder named ".."): the
// worker's reference for "nothing changed" and for what carries over.
std::vector<FolderEntry> ShownEntries(const std::vector<ListItem>& rows);

// True when the folder read gives exactly the entries shown (".." aside): the same names
// (exactly, so a change of letter case counts), folder flags, sizes and times, in any order.
bool EntriesUnchanged(const std::vector<FolderEntry>& shown, const std::vector<FolderEntry>& read);

// For every new row, the index of the shown row it continues (CarryOverKnown's rule: the same
// lower-case name, folder flag, size and time; the first shown row of a name wins), or -1.
std::vector<int32_t> CarryOverMap(const std::vector<FolderEntry>& shown, const std::vector<ListItem>& rows);

// A refresh's reading, made on a worker and handed to the interface thread.
struct FolderReading {
    uint64_t generation = 0;     // of the navigation it was asked for
    std::wstring folder;         // the folder read
    bool unchanged = false;      // the folder is as shown: rows stays empty
    std::vector<ListItem> rows;  // the new rows, built and sorted by the order below
    std::vector<int32_t> carryFrom;  // CarryOverMap against the rows shown when it was asked for
    size_t shownCount = 0;           // how many rows were shown then
    int sortColumn = 0;
    bool sortAscending = true;
};

// The worker's part: reads the folder (same rules as navigation), compares it with what is shown
// and, when it changed, builds and sorts the rows. A folder that cannot be read gives no rows
// (plus ".." when it has a parent), as navigation does.
FolderReading ReadFolderForRefresh(uint64_t generation, const std::wstring& folder, bool includeHidden,
                                   const std::vector<FolderEntry>& shown, int sortColumn, bool sortAscending);

// The interface thread's part for a changed folder: the place is remembered from the old rows,
// known information and thumbnails are carried over to the reading's rows, which are sorted
// again only when the order asked for now differs from the reading's or depends on carried-over
// picture sizes; then the user is placed as MergeRefresh does.
RefreshOutcome MergeReading(const std::vector<ListItem>& oldRows, const ListPlace& place, FolderReading&& reading,
                            int sortColumn, bool sortAscending);

// A selection saved before the folder is reloaded (SaveSelection) and put back afterwards.
struct SavedSelection {
    std::wstring name;   // the first selected file
    int offset = 0;      // its index minus the top visible index
    int top = 0;         // the top visible index
    int originX = 0;     // the list's scroll origin
    int originY = 0;
    bool valid = false;  // false when nothing was selected
};

// Table mode: the row that should be on top so that the restored row sits where it was.
int RestoredTopRow(int row, int savedOffset);
// List mode: how many columns to scroll horizontally so that the saved top row's column is
// shown again (0 when both top rows are in the same column).
int ListModeColumnShift(int savedTop, int currentTop, int clientHeight, int rowHeight);
