#pragma once
// Names of the temporary files an export leaves for ffmpeg (overlay pictures, a long filter
// graph): "<temp folder>kp_<process id>_<tick count>_<counter>.png", each added to the job's list,
// and deleting the whole list.
#include <string>
#include <vector>

// What goes into a name. The counter is incremented before use, so the first file is number 1.
struct TempOverlayNaming {
    std::wstring folder;  // with its trailing backslash
    unsigned processId = 0;
    unsigned tickCount = 0;
    unsigned counter = 0;
};

// A new name from the temp folder, this process, the tick count now and a process-wide counter
// (two exports in the same millisecond differ), appended to the list.
std::wstring MakeTempOverlayPath(std::vector<std::wstring>& list, const wchar_t* extension = L"png");
// The same from a given naming (its counter moves on).
std::wstring MakeTempOverlayPath(TempOverlayNaming& naming, std::vector<std::wstring>& list,
                                 const wchar_t* extension = L"png");
// Deletes every file of the list (failures ignored) and empties it.
void DeleteTempFiles(std::vector<std::wstring>& list);
