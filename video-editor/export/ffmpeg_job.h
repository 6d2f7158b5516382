#pragma once
// One export as one ffmpeg run: the argument list with its filter graph, the temporary files
// that carry the overlays, and the expected output duration for the progress bar. ffmpeg writes
// "<name>.partial.mp4" beside the chosen file; FinishExport puts it in place.
#include <windows.h>

#include <string>
#include <vector>

#include "video-editor/export/overlay_seam.h"
#include "video-editor/image/temp_overlay.h"
#include "video-editor/settings/edit_settings.h"
#include "video-editor/timeline/piece.h"

struct FfmpegJob {
    std::vector<std::wstring> arguments;  // [0] is ffmpeg's full path
    std::vector<std::wstring> tempFiles;  // in creation order
    double expectedDuration = 0;          // seconds of output
    std::wstring outputPath;              // the file the user chose
    std::wstring partialPath;             // the file ffmpeg writes
};

struct FfmpegJobRequest {
    EditSettings settings;
    std::wstring ffmpegPath;  // empty: ffmpeg was not found
    std::wstring inputPath;
    std::wstring outputPath;
    PieceList pieces;
    double sourceDuration = 0;  // 0: unknown
    bool hasSound = false;
    OverlayPainter* painter = nullptr;    // null: DefaultOverlayPainter()
    TempOverlayNaming* naming = nullptr;  // null: the temp folder, this process and the time now
};

// Builds the job. On failure `error` holds the message for the user and no temporary file made
// by this call remains; `job` is then untouched.
bool BuildFfmpegJob(const FfmpegJobRequest& request, FfmpegJob& job, std::wstring& error);

// "<output less .mp4>.partial.mp4".
std::wstring PartialOutputPath(const std::wstring& outputPath);

// After ffmpeg has ended: exit 0 moves the partial file over the chosen one (true when that
// worked); any other exit deletes the partial file and leaves an existing output as it was.
bool FinishExport(const FfmpegJob& job, DWORD exitCode);

// The command line a Windows process can take, in characters.
inline constexpr std::size_t kMaxCommandLine = 32767;
