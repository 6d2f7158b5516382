#pragma once
// What is checked when the user starts an export, before anything is built: an open input, the
// output path (normalised, its folder made), not the input itself, and the overlays that need
// something to show.
#include <string>

#include "video-editor/settings/edit_settings.h"

struct ExportCheck {
    bool ok = false;
    std::wstring message;  // for a warning box, when not ok
    std::wstring title;
    // The normalised output path, set as soon as the path itself is good (the window stores and
    // shows it even when a later check refuses).
    std::wstring outputPath;
};

// hasInput: a video is open (inputPath is its path).
ExportCheck CheckExportRequest(bool hasInput, const std::wstring& inputPath, const std::wstring& outputFieldText,
                               const EditSettings& settings);

// The two paths name the same file: equal ignoring case once made absolute, or one file on disk
// (same volume and file index), which catches short names, links and other spellings.
bool SameFilePath(const std::wstring& a, const std::wstring& b);

// An existing output file is replaced only after the user agrees, unless it is the very file the
// user picked in the save dialog (which asked already). confirmedPath: the dialog's choice, or
// empty.
bool OutputNeedsOverwriteQuestion(const std::wstring& outputPath, const std::wstring& confirmedPath);
