/*
 * Computes the status line's three texts. It counts folders and files while skipping the parent
 * row, sums only the file sizes, and formats a summary with megabytes to one decimal. When the
 * focused index lies inside the rows, the description depends on the row's kind and the name is
 * copied.
 */
#include "main-program/browser/status_texts.h"

#include <windows.h>

#include <cstdint>
#include <cwchar>

#include "common/text_format.h"

StatusTexts ComputeStatusTexts(const std::vector<ListItem>& rows, int focusedRow) {
    StatusTexts texts;
    size_t folders = 0;
    size_t files = 0;
    uint64_t bytes = 0;
    for (const ListItem& row : rows) {
        if (row.isParent) continue;
        if (row.isFolder) {
            ++folders;
        } else {
            ++files;
            bytes += row.size;
        }
    }
    wchar_t buffer[128];
    // Example: 1572864 bytes / 1048576 gives 1.5 МБ.
    swprintf(buffer, 128, L"Папок: %zu    Файлов: %zu    %.1f МБ", folders, files,
             static_cast<double>(bytes) / (1024.0 * 1024.0));
    texts.summary = buffer;
    // A focused index of -1 or past the end leaves the description and the name empty.
    if (focusedRow >= 0 && focusedRow < static_cast<int>(rows.size())) {
        const ListItem& item = rows[focusedRow];
        // The 64-bit modified value is split into FILETIME's low and high 32-bit halves.
        FILETIME ft{static_cast<DWORD>(item.modified), static_cast<DWORD>(item.modified >> 32)};
        if (item.isParent) {
            texts.description = L"На уровень выше";
        } else if (item.isFolder) {
            texts.description = L"Папка, " + FormatFileTime(ft);
        } else {
            texts.description = FormatSizeKB(item.size) + L", " + FormatFileTime(ft);
        }
        texts.focusedName = item.name;
    }
    return texts;
}
