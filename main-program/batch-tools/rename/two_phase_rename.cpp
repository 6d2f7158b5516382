/*
 * Renames a batch of files so that they may swap names: phase 1 parks every file under a free
 * temporary name in its own folder, and phase 2 moves each parked file to its new name or back to
 * its former one. MoveToTemporaryName shares one running counter across all files of a run, so no
 * two files of the run take the same temporary number. RenameRunMessage turns the RenameRunResult
 * of a run into the text for the user.
 */
#include "main-program/batch-tools/rename/two_phase_rename.h"

#include <windows.h>

#include "main-program/file-operations/path_list.h"

namespace {

// The most temporary names tried for one file before phase 1 gives up.
constexpr size_t kTemporaryNameTries = 10000;

bool Move(const std::wstring& from, const std::wstring& to) {
    // Flags of 0 make the move fail when the target exists, which is how phase 2 notices a name
    // that is already taken.
    return MoveFileExW(from.c_str(), to.c_str(), 0) != FALSE;  // no MOVEFILE_REPLACE_EXISTING
}

// Moves `path` to a free temporary name of its folder, trying numbers from `next` on (advanced
// past the one taken). Empty when the file could not be moved.
std::wstring MoveToTemporaryName(const std::wstring& path, size_t& next) {
    const std::wstring folder = ParentFolderOf(path);
    for (size_t tries = 0; tries < kTemporaryNameTries; ++tries, ++next) {
        const std::wstring temporary = JoinFolder(folder, L"~zavrename_" + std::to_wstring(next) + L".tmp");
        // An existing temporary name is skipped, and the loop's ++next moves on to the following
        // number.
        if (GetFileAttributesW(temporary.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
        if (Move(path, temporary)) {
            ++next;
            return temporary;
        }
        const DWORD error = GetLastError();
        // Only a name taken between the check and the move is worth another try; any other error
        // ends phase 1 for the whole batch.
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return {};
    }
    return {};
}

}  // namespace

RenameRunResult RenameInTwoPhases(const std::vector<std::wstring>& paths, const std::vector<std::wstring>& newNames,
                                  const std::function<void()>& betweenPhases) {
    RenameRunResult result;
    // Starts as the given paths, so a file that phase 1 never reached keeps its given path here.
    result.finalPaths = paths;
    if (paths.size() != newNames.size() || paths.empty()) return result;

    std::vector<std::wstring> temporary;
    size_t next = 0;
    for (const std::wstring& path : paths) {
        std::wstring moved = MoveToTemporaryName(path, next);
        if (moved.empty()) {
            // temporary[k] belongs to paths[k] because phase 1 moves in order; files after the
            // failing one were never moved and need nothing.
            for (size_t k = 0; k < temporary.size(); ++k) {
                if (!Move(temporary[k], paths[k])) {
                    result.finalPaths[k] = temporary[k];
                    result.stranded.push_back(temporary[k]);
                }
            }
            return result;
        }
        temporary.push_back(std::move(moved));
    }
    result.started = true;
    if (betweenPhases) betweenPhases();

    for (size_t k = 0; k < paths.size(); ++k) {
        const std::wstring target = JoinFolder(ParentFolderOf(paths[k]), newNames[k]);
        if (Move(temporary[k], target)) {
            result.finalPaths[k] = target;
            continue;
        }
        // A refused new name counts as failed, and the file then tries its former name, which
        // phase 1 left free.
        ++result.failed;
        if (!Move(temporary[k], paths[k])) {
            result.finalPaths[k] = temporary[k];
            result.stranded.push_back(temporary[k]);
        }
    }
    return result;
}

std::wstring RenameRunMessage(const RenameRunResult& result) {
    std::wstring text;
    if (!result.started) {
        text = L"Не удалось переименовать файлы.";
    } else if (result.failed > 0) {
        text = L"Не удалось переименовать файлов: " + std::to_wstring(result.failed) + L".\nОстальные переименованы.";
    }
    if (!result.stranded.empty()) {
        text += L"\nОстались под временными именами:";
        for (const std::wstring& path : result.stranded) text += L"\n" + path;
    }
    return text;
}
