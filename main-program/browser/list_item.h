#pragma once
// The browser's file list as plain data: what reading a folder yields and the rows shown.
// The list view itself is virtual and holds none of this; it asks for texts and images by index.
#include <cstdint>
#include <string>

// One directory entry as read from the disk.
struct FolderEntry {
    std::wstring name;       // file name without its folder
    uint64_t size = 0;       // bytes; 0 for folders
    uint64_t modified = 0;   // last-write time as a FILETIME value (UTC, 100 ns since 1601)
    bool isPicture = false;  // a file whose extension is in the picture table
    bool isFolder = false;   // the directory attribute
};

// One row of the file list, in display order.
struct ListItem {
    std::wstring name;  // ".." for the parent row
    uint64_t size = 0;
    uint64_t modified = 0;
    bool isPicture = false;
    bool isVideo = false;    // the list's own seven video extensions (kListVideoExtensions)
    bool isComic = false;
    bool isDrawing = false;
    bool isTorrent = false;
    bool isModel = false;
    bool isJson = false;
    bool isFolder = false;  // also set for ".."
    bool isParent = false;  // set only for ".."

    int32_t thumbSlot = -1;        // cell of the thumbnail image list, -1 for none
    bool thumbRequested = false;   // a thumbnail job was queued or a slot is held

    std::wstring infoText;         // e.g. "640x480x24b jpeg"; empty until known
    uint32_t width = 0;            // picture size from the information job; 0 until known
    uint32_t height = 0;
    bool infoRequested = false;    // an information job was queued, or the text is known
};

// The name of the parent row.
inline constexpr const wchar_t* kParentRowName = L"..";
