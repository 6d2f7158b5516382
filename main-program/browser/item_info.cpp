/*
 * Turns a ListItem into what the list view shows and uses: the text of each column, the icon cache
 * key and the full path, plus the picture-information text built from an ImageInfo. ColumnText
 * dispatches to SizeText, DateText and PropertiesText by column index. ReadPictureInfo feeds
 * InfoText, while WantsInfo and RowsWithoutInfo pick out the rows whose information still has to
 * be read.
 */
#include "main-program/browser/item_info.h"

#include <windows.h>

#include "common/image_decoder.h"
#include "common/text_format.h"
#include "main-program/browser/folder_reader.h"
#include "main-program/browser/list_items.h"

std::wstring InfoText(const ImageInfo& info) {
    // A zero width means the size is unknown, so nothing is formatted; the height is not checked.
    if (info.width == 0) return {};
    return std::to_wstring(info.width) + L"x" + std::to_wstring(info.height) + L"x" +
           std::to_wstring(info.bitsPerPixel) + L"b " + info.format;
}

PictureInfo ReadPictureInfo(const std::wstring& path) {
    PictureInfo result;
    ImageInfo info;
    if (!ReadImageInfo(path, info)) return result;
    result.text = InfoText(info);
    result.width = info.width;
    result.height = info.height;
    return result;
}

std::wstring SizeText(const ListItem& row) {
    if (row.isFolder || row.isParent) return {};
    return FormatSizeKB(row.size);
}

std::wstring DateText(const ListItem& row) {
    if (row.isParent) return {};
    FILETIME time;
    // The 64-bit FILETIME value in modified is split into 32-bit halves, e.g. 0x01D9ABCD12345678
    // gives high 0x01D9ABCD and low 0x12345678.
    time.dwLowDateTime = static_cast<DWORD>(row.modified & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(row.modified >> 32);
    return FormatFileTime(time);
}

std::wstring PropertiesText(const ListItem& row) {
    if (row.isParent) return {};
    if (row.isFolder) return kFolderInfoText;
    return row.infoText;
}

std::wstring ColumnText(const ListItem& row, int column) {
    switch (column) {
        case 0:
            return row.name;
        case 1:
            return SizeText(row);
        case 2:
            return DateText(row);
        case 3:
            return PropertiesText(row);
        default:
            return {};
    }
}

std::wstring IconKey(const ListItem& row) {
    if (row.isFolder || row.isParent) return kFolderIconKey;
    return LowerName(FileExtension(row.name));
}

std::wstring RowFullPath(std::wstring_view folder, const ListItem& row) {
    if (row.isParent) return ParentFolder(folder);
    return JoinPath(folder, row.name);
}

bool WantsInfo(const ListItem& row) { return row.isPicture && row.infoText.empty() && !row.infoRequested; }

std::vector<int> RowsWithoutInfo(const std::vector<ListItem>& rows) {
    std::vector<int> result;
    for (size_t i = 0; i < rows.size(); ++i) {
        // Unlike WantsInfo, a row that already has infoText is still listed here; only the
        // requested flag excludes it.
        if (rows[i].isPicture && !rows[i].infoRequested) result.push_back(static_cast<int>(i));
    }
    return result;
}
