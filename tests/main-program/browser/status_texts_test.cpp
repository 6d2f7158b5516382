// The status line's texts as a plain function of the rows and the focused row.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "common/text_format.h"
#include "main-program/browser/list_items.h"
#include "main-program/browser/status_texts.h"

namespace {

constexpr uint64_t kNoon2024 = 133540992000000000ull;  // 2024-03-15 12:00 UTC as a FILETIME value

// Every row gets the same fixed modification time, so the expected descriptions can be built with
// Time().
ListItem File(const wchar_t* name, uint64_t size) {
    FolderEntry e;
    e.name = name;
    e.size = size;
    e.modified = kNoon2024;
    return MakeRow(e);
}

ListItem Folder(const wchar_t* name) {
    FolderEntry e;
    e.name = name;
    e.modified = kNoon2024;
    e.isFolder = true;
    return MakeRow(e);
}

std::wstring Time() {
    // FILETIME takes the 64-bit value as two 32-bit halves: the DWORD cast keeps the low half and
    // the shift by 32 gives the high half.
    FILETIME ft{static_cast<DWORD>(kNoon2024), static_cast<DWORD>(kNoon2024 >> 32)};
    return FormatFileTime(ft);
}

}  // namespace

TEST(StatusTexts, SummaryCountsFoldersFilesAndMegabytesWithoutTheParentRow) {
    struct Case {
        std::vector<ListItem> rows;
        const wchar_t* summary;
    } cases[] = {
        {{}, L"Папок: 0    Файлов: 0    0.0 МБ"},
        {{MakeParentRow()}, L"Папок: 0    Файлов: 0    0.0 МБ"},
        {{MakeParentRow(), Folder(L"a"), Folder(L"b"), File(L"c.jpg", 1024 * 1024), File(L"d.txt", 512 * 1024)},
         L"Папок: 2    Файлов: 2    1.5 МБ"},
        {{File(L"big.bin", 10ull * 1024 * 1024 * 1024)}, L"Папок: 0    Файлов: 1    10240.0 МБ"},
    };
    for (const Case& c : cases) {
        // The focused index -1 selects no row.
        EXPECT_EQ(ComputeStatusTexts(c.rows, -1).summary, c.summary);
    }
}

TEST(StatusTexts, TheFocusedRowIsDescribedByItsKind) {
    const std::vector<ListItem> rows = {MakeParentRow(), Folder(L"Отпуск"), File(L"img.jpg", 2048)};
    struct Case {
        int focused;
        std::wstring description;
        std::wstring name;
    } cases[] = {
        {0, L"На уровень выше", L".."},
        {1, L"Папка, " + Time(), L"Отпуск"},
        {2, FormatSizeKB(2048) + L", " + Time(), L"img.jpg"},
        {-1, L"", L""},
        {3, L"", L""},
    };
    // Index -1 and index 3, one past the last of the three rows, both give an empty description
    // and name.
    for (const Case& c : cases) {
        StatusTexts texts = ComputeStatusTexts(rows, c.focused);
        EXPECT_EQ(texts.description, c.description) << c.focused;
        EXPECT_EQ(texts.focusedName, c.name) << c.focused;
        // The summary does not depend on the focus. The 2048-byte file rounds to 0.0 MB.
        EXPECT_EQ(texts.summary, L"Папок: 1    Файлов: 1    0.0 МБ");
    }
}
