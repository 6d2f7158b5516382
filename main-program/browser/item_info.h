#pragma once
// The texts a file-list row shows in its columns, its icon key, its full path, and the
// picture-information text read for the "Свойства изображения" column.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/loaded_image.h"
#include "main-program/browser/list_item.h"

// What the fourth column says for a folder.
inline constexpr const wchar_t* kFolderInfoText = L"Папка";
// The small-icon cache key of folders (files use their lower-case extension).
inline constexpr const wchar_t* kFolderIconKey = L"<dir>";

// "%ux%ux%ub %s": width, height, bits per pixel and format name, e.g. "640x480x24b jpeg";
// empty when the width is 0 (SVG files and unreadable pictures).
std::wstring InfoText(const ImageInfo& info);

// What the information job hands back for one file.
struct PictureInfo {
    std::wstring text;
    uint32_t width = 0;
    uint32_t height = 0;
};
// Reads the picture's header through ReadImageInfo (the calling thread must have COM
// initialised); a file that cannot be read gives empty text and a 0 x 0 size.
PictureInfo ReadPictureInfo(const std::wstring& path);

// Column texts: "Размер" is empty for folders and "..", else FormatSizeKB; "Изменён" is empty
// for "..", else FormatFileTime; "Свойства изображения" is empty for "..", "Папка" for folders,
// else the information text.
std::wstring SizeText(const ListItem& row);
std::wstring DateText(const ListItem& row);
std::wstring PropertiesText(const ListItem& row);
// The text of any column 0..3 (0 is the name); empty for other columns.
std::wstring ColumnText(const ListItem& row, int column);

// The key under which the row's small icon is cached: "<dir>" for folders and "..", else the
// extension in lower case (empty for names without one).
std::wstring IconKey(const ListItem& row);

// The row's file: folder + "\" + name, or for ".." the parent of the folder.
std::wstring RowFullPath(std::wstring_view folder, const ListItem& row);

// Whether painting the row's information cell should ask for its information: a picture whose
// text is empty and whose information was never requested.
bool WantsInfo(const ListItem& row);
// The picture rows whose information was never requested (a click on the information column
// asks for all of them, so that the sort by area can complete).
std::vector<int> RowsWithoutInfo(const std::vector<ListItem>& rows);
