#pragma once
// Where each picture of a conversion run goes, worked out for the whole list before the first
// file is touched, so that no file's result can land on another file of the same run.
#include <string>
#include <vector>

#include "main-program/batch-tools/convert/convert_options.h"

// The target of one source: the source's own folder (sameFolder) or the output folder, and the
// source's file name up to its last "." followed by the suffix and ".jpg" or ".png".
std::wstring ConvertTargetPath(const std::wstring& source, const ConvertOptions& options);

enum class PlannedAction {
    Convert,  // into a file that is none of the run's sources and no earlier file's target
    InPlace,  // the target is the source itself: re-encoded in place, never deleted
    Clash,    // the target is another source of the list, or an earlier file's target: skipped
};

struct PlannedFile {
    std::wstring source;
    std::wstring target;
    PlannedAction action = PlannedAction::Convert;
};

// The plan for the sources in order. Whether a target already exists is left to the file's turn.
std::vector<PlannedFile> PlanConversion(const std::vector<std::wstring>& sources, const ConvertOptions& options);
