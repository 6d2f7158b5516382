#pragma once
// The name a saved preview frame gets: beside the input, the input's stem, the cursor time and a
// free number.
#include <functional>
#include <string>

// "_t%02dm%ss" with the minutes and the seconds as "%06.3f" with the point made a dash:
// 65.25 s gives "_t01m05-250s".
std::wstring FrameTimeSuffix(double seconds);

// <input folder>\<input stem><suffix>.jpg, or with "_1", "_2", ... before ".jpg" while the
// candidate exists (asked through `exists`, the file system by default).
std::wstring FrameSnapshotPath(const std::wstring& inputPath, double seconds,
                               const std::function<bool(const std::wstring&)>& exists = {});
