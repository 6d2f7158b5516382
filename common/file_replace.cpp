/*
 * Writes new content to a uniquely named temporary file beside the target, flushes it, then swaps
 * it into the target's name, deleting the temporary file on every failure path.
 */
#include "common/file_replace.h"

#include "common/file_checks.h"
#include "common/file_read.h"
#include "common/handles.h"

#include <atomic>
#include <cwchar>

namespace {

// Shared by all threads, so two calls within one tick still get different names.
std::atomic<unsigned> g_counter{0};

}  // namespace

std::wstring TemporaryNameBeside(const std::wstring& target) {
    wchar_t suffix[64];
    swprintf(suffix, 64, L".%lu-%u-%lu.tmp", GetCurrentProcessId(), ++g_counter, GetTickCount());
    return target + suffix;
}

bool ReplaceFileSafely(const std::wstring& target, const std::function<bool(HANDLE file)>& write) {
    // A read-only file is not replaced (some systems would replace it anyway).
    const DWORD targetAttributes = GetFileAttributesW(target.c_str());
    if (targetAttributes != INVALID_FILE_ATTRIBUTES && (targetAttributes & FILE_ATTRIBUTE_READONLY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    std::wstring temporary;
    ScopedHandle file;
    // CREATE_NEW fails when the name is taken. Such a clash tries a fresh name, and any other
    // error stops at once.
    for (int attempt = 0; attempt < 16 && !file; ++attempt) {
        temporary = TemporaryNameBeside(target);
        file.reset(CreateFileW(temporary.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file && GetLastError() != ERROR_FILE_EXISTS &&
            GetLastError() != ERROR_ALREADY_EXISTS) {
            return false;
        }
    }
    if (!file) return false;

    DWORD error = ERROR_SUCCESS;
    // Cleared first so that a false from write which sets no error can be recognised and reported
    // as ERROR_CANCELLED.
    SetLastError(ERROR_SUCCESS);
    if (!write(file.get())) {
        error = GetLastError();
        if (error == ERROR_SUCCESS) error = ERROR_CANCELLED;
    } else if (!FlushFileBuffers(file.get())) {
        error = GetLastError();
    }
    // The exclusive handle is closed before the rename, because the file cannot be replaced or
    // moved while it is held open with no sharing.
    file.reset();
    if (error == ERROR_SUCCESS) {
        const bool targetExists = PathExists(target);
        bool placed = false;
        if (targetExists) {
            placed = ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                  nullptr, nullptr) != FALSE;
            // This failure means the old file is already gone and the new one still has its
            // temporary name: it must take the target's name now, or the target is lost.
            if (!placed && GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
                !PathExists(target)) {
                placed = MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;
            }
        } else {
            // With no target, a plain move puts the file in place. MOVEFILE_REPLACE_EXISTING also
            // covers a target that appears in the meantime.
            placed = MoveFileExW(temporary.c_str(), target.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
        }
        if (placed) return true;
        error = GetLastError();
    }
    // The saved error is restored after DeleteFileW, which could otherwise overwrite the reason
    // for the failure.
    DeleteFileW(temporary.c_str());
    SetLastError(error);
    return false;
}

bool ReplaceFileSafely(const std::wstring& target, const void* data, size_t size) {
    return ReplaceFileSafely(target, [&](HANDLE file) { return WriteExactly(file, data, size); });
}
