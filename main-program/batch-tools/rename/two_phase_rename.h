#pragma once
// Renaming many files at once through temporary names, so that the files may exchange names among
// themselves (a → b, b → a). Never replaces an existing file.
#include <functional>
#include <string>
#include <vector>

// What a renaming did.
struct RenameRunResult {
    // False when phase 1 failed: every file was moved back to its former name (unless stranded).
    bool started = false;
    // Files of phase 2 that could not take their new name and went back to their former name, or
    // stayed under a temporary one.
    int failed = 0;
    // Where each file lies afterwards, in the order of the paths given.
    std::vector<std::wstring> finalPaths;
    // Temporary paths of files that could go neither to their new nor to their former name.
    std::vector<std::wstring> stranded;
};

// Phase 1 moves every path to a temporary name "~zavrename_<n>.tmp" that does not exist yet, in the
// path's own folder; if one move fails, the files already moved go back and nothing else happens.
// Phase 2 moves each temporary file to its new name (a file name in the same folder), or back to
// its former name when the new one is taken. `betweenPhases`, when given, runs after phase 1
// succeeded. Paths and names of different counts rename nothing.
RenameRunResult RenameInTwoPhases(const std::vector<std::wstring>& paths, const std::vector<std::wstring>& newNames,
                                  const std::function<void()>& betweenPhases = {});

// The message for the user in Russian; empty when every file took its new name.
std::wstring RenameRunMessage(const RenameRunResult& result);
