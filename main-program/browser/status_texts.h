#pragma once
// The three texts of the browser's status line, computed from the rows and the focused row: the
// folder's summary (folders, files, megabytes), the focused row's description and its name. The
// StatusLine component only shows them.
#include <string>
#include <vector>

#include "main-program/browser/list_item.h"

struct StatusTexts {
    std::wstring summary;      // "Папок: 2    Файлов: 3    1.5 МБ"; the parent row is not counted
    std::wstring description;  // the focused row: "На уровень выше", "Папка, <time>", "<size>, <time>"
    std::wstring focusedName;  // the focused row's name; empty without a focused row
};

// focusedRow outside the rows (-1: none) leaves the description and the name empty.
StatusTexts ComputeStatusTexts(const std::vector<ListItem>& rows, int focusedRow);
