/*
 * Builds the name of a saved preview frame. FrameTimeSuffix turns the cursor time into a suffix,
 * and BesideWithSuffix places it beside the input. FrameSnapshotPath then adds a number until the
 * name is free.
 */
#include "video-editor/window/frame_snapshot.h"

#include "video-editor/export/output_path.h"

#include <windows.h>

#include <cmath>
#include <cstdio>

std::wstring FrameTimeSuffix(double seconds) {
    // Negative seconds and NaN both fail this test and become 0.
    if (!(seconds >= 0)) seconds = 0;
    const int minutes = static_cast<int>(std::trunc(seconds / 60));
    wchar_t rest[32];
    // Only the seconds left over after whole minutes are printed here. For 65.25 s, minutes is 1
    // and rest becomes "05.250".
    std::swprintf(rest, 32, L"%06.3f", seconds - 60.0 * minutes);
    for (wchar_t* c = rest; *c; ++c)
        if (*c == L'.') *c = L'-';
    wchar_t suffix[64];
    // %ls prints the wide buffer, giving "_t01m05-250s" for that example.
    std::swprintf(suffix, 64, L"_t%02dm%lss", minutes, rest);
    return suffix;
}

std::wstring FrameSnapshotPath(const std::wstring& inputPath, double seconds,
                               const std::function<bool(const std::wstring&)>& exists) {
    const std::wstring base = BesideWithSuffix(inputPath, FrameTimeSuffix(seconds));
    auto taken = [&](const std::wstring& path) {
        if (exists) return exists(path);
        const DWORD attributes = GetFileAttributesW(path.c_str());
        // A directory with the candidate name does not count as taken.
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    };
    std::wstring path = base + L".jpg";
    // After the plain name, "_1" up to "_99999" are tried; once that bound is reached the last
    // candidate is returned as it stands.
    for (int i = 1; taken(path) && i < 100000; ++i) path = base + L"_" + std::to_wstring(i) + L".jpg";
    return path;
}
