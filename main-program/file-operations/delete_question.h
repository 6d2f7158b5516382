#pragma once
// The question asked before folders go to the Recycle Bin: how much they hold, counted with a
// bound so that a huge tree does not keep the user waiting.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct FolderContents {
    uint64_t files = 0;
    uint64_t folders = 0;    // sub-folders, at any depth
    bool complete = true;    // false when the count stopped at its bound
};

// The count stops before files + folders would exceed this many entries.
inline constexpr uint64_t kFolderCountLimit = 19999;

// Counts everything inside the folders, at any depth and hidden entries included: a sub-folder
// counts as a folder and is entered, anything else as a file. One count over all the folders; a
// folder that cannot be read counts as empty.
FolderContents CountFolderContents(const std::vector<std::wstring>& folders, uint64_t limit = kFolderCountLimit);

// The question for deleting these folders (their names, at least one) with what they hold.
std::wstring DeleteFolderQuestion(const std::vector<std::wstring>& folderNames, const FolderContents& contents);

// Counts the folders' contents and asks the question (Yes/No, warning icon, No the default,
// caption "ZAV Glimra"). True only for Yes.
bool AskDeleteFolders(HWND owner, const std::vector<std::wstring>& folders);
