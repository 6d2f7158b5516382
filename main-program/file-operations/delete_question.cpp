/*
 * Builds and asks the question shown before folders are sent to the Recycle Bin.
 * CountFolderContents walks every folder recursively through CountInto, with one FolderContents
 * and one bound shared by all of them. DeleteFolderQuestion turns the names and the count into the
 * message text, and AskDeleteFolders joins both in a Yes/No box.
 */
#include "main-program/file-operations/delete_question.h"

#include <windows.h>

#include "common/app_identity.h"
#include "common/handles.h"
#include "main-program/file-operations/path_list.h"

namespace {

// Returns false when the bound was reached.
bool CountInto(const std::wstring& folder, FolderContents& c, uint64_t limit) {
    WIN32_FIND_DATAW data;
    ScopedFindHandle find(FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                           nullptr, FIND_FIRST_EX_LARGE_FETCH));
    // A folder that cannot be listed returns true, so it counts as empty and the walk goes on.
    if (!find) return true;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        // Tested before the entry is counted: with a limit of 19999 the totals stop at exactly
        // 19999, and complete turns false only when a further entry is found.
        if (c.files + c.folders + 1 > limit) {
            c.complete = false;
            return false;
        }
        const bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const bool isLink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (isFolder) {
            ++c.folders;
            // A linked folder is counted but not entered: its target is not deleted with it.
            if (!isLink && !CountInto(folder + L"\\" + name, c, limit)) return false;
        } else {
            ++c.files;
        }
    } while (FindNextFileW(find.get(), &data));
    return true;
}

}  // namespace

FolderContents CountFolderContents(const std::vector<std::wstring>& folders, uint64_t limit) {
    FolderContents c;
    for (const std::wstring& folder : folders) {
        // Once the bound is hit, the remaining top-level folders are not counted.
        if (!CountInto(folder, c, limit)) break;
    }
    return c;
}

std::wstring DeleteFolderQuestion(const std::vector<std::wstring>& folderNames, const FolderContents& contents) {
    std::wstring text;
    if (folderNames.size() == 1) {
        text = L"Удалить папку «" + folderNames.front() + L"» со всем содержимым?";
    } else {
        text = L"Удалить выбранные папки (" + std::to_wstring(folderNames.size()) + L") со всем содержимым?";
    }
    if (contents.files + contents.folders > 0) {
        // An incomplete count is reported as "more than" the numbers shown.
        text += contents.complete ? L"\n\nВнутри " : L"\n\nВнутри более ";
        text += L"файлов: " + std::to_wstring(contents.files);
        if (contents.folders > 0) text += L", вложенных папок: " + std::to_wstring(contents.folders);
        text += L".";
    } else {
        text += L"\n\nПапка пуста.";
    }
    text += L"\n\nВсё перемещается в корзину.";
    return text;
}

bool AskDeleteFolders(HWND owner, const std::vector<std::wstring>& folders) {
    std::vector<std::wstring> names;
    for (const std::wstring& folder : folders) names.push_back(ItemNameOf(folder));
    const std::wstring text = DeleteFolderQuestion(names, CountFolderContents(folders));
    // MB_DEFBUTTON2 makes No the default button, so pressing Enter does not delete.
    return MessageBoxW(owner, text.c_str(), kProgramName, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}
