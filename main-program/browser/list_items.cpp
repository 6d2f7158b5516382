/*
 * Classifies file names by extension against fixed tables, builds list rows from a folder's
 * entries, and finds rows again by name. BuildItems turns each FolderEntry into a ListItem through
 * MakeRow, which sets the kind flags with SetKindFlags, and puts the parent row first when the
 * folder has one. FindNameNoCase and FindName locate a row ignoring case after the list was
 * rebuilt, FindName falling back to the stem. FindRowForResult compares exactly and trusts a
 * hinted index only while that row still carries the name.
 */
#include "main-program/browser/list_items.h"

#include <windows.h>

#include <algorithm>

#include "common/image_decoder.h"
#include "common/path_text.h"
#include "main-program/browser/folder_reader.h"

const std::array<const wchar_t*, 7> kListVideoExtensions = {L".mkv", L".mp4", L".avi", L".ts",
                                                            L".mts", L".wmv", L".3gp"};
const std::array<const wchar_t*, 2> kComicExtensions = {L".cbz", L".cbr"};
const std::array<const wchar_t*, 1> kDrawingExtensions = {L".dwg"};
const std::array<const wchar_t*, 1> kTorrentExtensions = {L".torrent"};
const std::array<const wchar_t*, 3> kModelExtensions = {L".stl", L".step", L".stp"};
const std::array<const wchar_t*, 1> kJsonExtensions = {L".json"};

namespace {

template <size_t N>
bool ExtensionIn(std::wstring_view name, const std::array<const wchar_t*, N>& table) {
    const std::wstring_view ext = FileExtension(name);
    // A name without an extension returns false early, so EqualsNoCase is never asked to match an
    // empty extension.
    if (ext.empty()) return false;
    return std::any_of(table.begin(), table.end(), [&](const wchar_t* e) { return EqualsNoCase(ext, e); });
}

// The name before its last dot; the whole name when it has none.
std::wstring_view Stem(std::wstring_view name) {
    // rfind takes the last dot, so "a.tar.gz" gives "a.tar"; a leading dot as in ".gitignore"
    // gives an empty stem.
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring_view::npos ? name : name.substr(0, dot);
}

}  // namespace

bool IsListVideoFile(std::wstring_view name) { return ExtensionIn(name, kListVideoExtensions); }
bool IsComicFile(std::wstring_view name) { return ExtensionIn(name, kComicExtensions); }
bool IsDrawingFile(std::wstring_view name) { return ExtensionIn(name, kDrawingExtensions); }
bool IsTorrentFile(std::wstring_view name) { return ExtensionIn(name, kTorrentExtensions); }
bool IsModelFile(std::wstring_view name) { return ExtensionIn(name, kModelExtensions); }
bool IsJsonFile(std::wstring_view name) { return ExtensionIn(name, kJsonExtensions); }

void SetKindFlags(ListItem& row) {
    // Every flag is assigned, true or false, so calling this again after a rename clears kinds the
    // old name had.
    const bool file = !row.isFolder;
    row.isVideo = file && IsListVideoFile(row.name);
    row.isComic = file && IsComicFile(row.name);
    row.isDrawing = file && IsDrawingFile(row.name);
    row.isTorrent = file && IsTorrentFile(row.name);
    row.isModel = file && IsModelFile(row.name);
    row.isJson = file && IsJsonFile(row.name);
}

ListItem MakeRow(const FolderEntry& entry) {
    ListItem row;
    row.name = entry.name;
    row.size = entry.size;
    row.modified = entry.modified;
    row.isPicture = entry.isPicture;
    row.isFolder = entry.isFolder;
    SetKindFlags(row);
    return row;
}

ListItem MakeParentRow() {
    ListItem row;
    row.name = kParentRowName;
    row.isFolder = true;
    row.isParent = true;
    return row;
}

std::vector<ListItem> BuildItems(const std::wstring& folder, const std::vector<FolderEntry>& entries) {
    std::vector<ListItem> rows;
    const bool parent = HasParentFolder(folder);
    rows.reserve(entries.size() + (parent ? 1 : 0));
    if (parent) rows.push_back(MakeParentRow());
    for (const FolderEntry& entry : entries) rows.push_back(MakeRow(entry));
    return rows;
}

std::wstring LowerName(std::wstring_view name) {
    std::wstring lower(name);
    if (name.empty()) return lower;
    // The mapping writes into lower, a copy of the same length, so the buffer is large enough; the
    // return is the count of characters written, 0 on failure.
    const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, name.data(), static_cast<int>(name.size()),
                                lower.data(), static_cast<int>(lower.size()), nullptr, nullptr, 0);
    // Lower-case mapping keeps the length; anything else leaves the name as it was.
    if (n != static_cast<int>(name.size())) lower.assign(name);
    return lower;
}

int FindNameNoCase(const std::vector<ListItem>& rows, std::wstring_view name) {
    for (size_t i = 0; i < rows.size(); ++i) {
        if (EqualsNoCase(rows[i].name, name)) return static_cast<int>(i);
    }
    return -1;
}

int FindName(const std::vector<ListItem>& rows, std::wstring_view name) {
    const int exact = FindNameNoCase(rows, name);
    // An exact case-insensitive hit wins over any stem match, so "photo.jpg" finds itself even
    // when "photo.png" comes earlier.
    if (exact >= 0) return exact;
    // An empty stem (".gitignore") would match every other dot-file; such names are only
    // ever found by their full name.
    const std::wstring_view stem = Stem(name);
    if (stem.empty()) return -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        // The parent row is skipped: ".." has the stem "." and would otherwise match a searched
        // name whose stem is also ".".
        if (rows[i].isParent) continue;
        if (EqualsNoCase(Stem(rows[i].name), stem)) return static_cast<int>(i);
    }
    return -1;
}

int FindRowForResult(const std::vector<ListItem>& rows, int hint, std::wstring_view name) {
    // The hint is bounds-checked and must match the name exactly, case included; a row that moved
    // after a sort is then found by the linear search below.
    if (hint >= 0 && static_cast<size_t>(hint) < rows.size() && rows[static_cast<size_t>(hint)].name == name) {
        return hint;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].name == name) return static_cast<int>(i);
    }
    return -1;
}
