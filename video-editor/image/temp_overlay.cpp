/*
 * Builds unique temporary file names and records each one on a job's list, so DeleteTempFiles can
 * remove them together.
 */
#include "video-editor/image/temp_overlay.h"

#include <windows.h>

#include <atomic>
#include <cstdio>

namespace {
std::atomic<unsigned> processCounter{0};
}

std::wstring MakeTempOverlayPath(TempOverlayNaming& naming, std::vector<std::wstring>& list, const wchar_t* extension) {
    const unsigned number = ++naming.counter;
    wchar_t name[96];
    std::swprintf(name, 96, L"kp_%u_%u_%u.%ls", naming.processId, naming.tickCount, number, extension);
    list.push_back(naming.folder + name);
    return list.back();
}

std::wstring MakeTempOverlayPath(std::vector<std::wstring>& list, const wchar_t* extension) {
    wchar_t folder[261] = {};
    // If the call fails or the path does not fit, the folder stays empty and the name is relative
    // to the current directory.
    const DWORD length = GetTempPathW(261, folder);
    TempOverlayNaming naming;
    if (length > 0 && length < 261) naming.folder = folder;
    naming.processId = GetCurrentProcessId();
    naming.tickCount = GetTickCount();
    // fetch_add returns the old value and the inner call increments it again, so successive calls
    // get numbers 1, 2, 3, even within one tick.
    naming.counter = processCounter.fetch_add(1);
    return MakeTempOverlayPath(naming, list, extension);
}

void DeleteTempFiles(std::vector<std::wstring>& list) {
    for (const std::wstring& path : list) DeleteFileW(path.c_str());
    list.clear();
}
