// convert_bench: the batch conversion of a folder of pictures, as the dialog's worker runs it
// (RunConversion on one thread), once to JPEG and once to PNG, into an output folder under %TEMP%.
//
//   bash bench/make-photos.sh /tmp/zav-photos 200           # 200 photos of 12 MP (once)
//   cmake --build BUILD --target convert_bench
//   bash tools/test-world.sh start BUILD
//   bash bench/convert-compare.sh BUILD /tmp/zav-photos      # this, then ImageMagick and vips
// or by hand:
//   bash tools/wine-run.sh BUILD BUILD/bench/convert_bench.exe 'Z:\tmp\zav-photos' [count] [jpeg|png]
//
// Every .jpg, .jpeg and .png of FOLDER (the first `count` of them, by name) is converted with the
// default options (JPEG quality 88, 4:4:4, EXIF kept; PNG automatic filter, not interlaced), to
// both formats or to the one named.
// Prints per format: files, wall time, files per second, output megabytes and the peak working
// set of the process.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_timing.h"  // beside this file
#include "common/com_init.h"
#include "common/image_decoder.h"
#include "common/path_text.h"
#include "main-program/batch-tools/convert/convert_run.h"

namespace {

std::vector<std::wstring> FilesIn(const std::wstring& folder, const std::wstring& pattern) {
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(JoinPath(folder, pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return files;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(JoinPath(folder, data.cFileName));
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return files;
}

std::vector<std::wstring> PicturesIn(const std::wstring& folder) {
    std::vector<std::wstring> files;
    for (const std::wstring& file : FilesIn(folder, L"*")) {
        const std::wstring name = FileNameOf(file);
        if (name[0] == L'.') continue;
        const std::wstring ext(FileExtension(name));
        if (EqualsNoCase(ext, L".jpg") || EqualsNoCase(ext, L".jpeg") || EqualsNoCase(ext, L".png")) files.push_back(file);
    }
    std::sort(files.begin(), files.end());
    return files;
}

void EmptyFolder(const std::wstring& folder) {
    for (const std::wstring& file : FilesIn(folder, L"*")) DeleteFileW(file.c_str());
}

double MegabytesIn(const std::wstring& folder) {
    double bytes = 0;
    for (const std::wstring& file : FilesIn(folder, L"*")) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) {
            bytes += static_cast<double>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
        }
    }
    return bytes / (1024.0 * 1024.0);
}

double PeakWorkingSetMiB() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: convert_bench FOLDER [count] [jpeg|png]\n");
        return 2;
    }
    std::vector<std::wstring> files = PicturesIn(argv[1]);
    if (argc > 2) files.resize(std::min(files.size(), static_cast<size_t>(std::wcstoul(argv[2], nullptr, 10))));
    if (files.empty()) {
        std::fprintf(stderr, "no pictures in %ls\n", argv[1]);
        return 1;
    }
    ScopedComInit com(COINIT_MULTITHREADED);
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring root = JoinPath(temp, L"zav-convert-bench");
    CreateDirectoryW(root.c_str(), nullptr);

    std::printf("format  files   wall ms   files/s   output MiB   peak working set MiB\n");
    int status = 0;
    const std::wstring only = argc > 3 ? argv[3] : L"";
    for (int format : {0, 1}) {
        if (!only.empty() && !EqualsNoCase(only, format == 0 ? L"jpeg" : L"png")) continue;
        ConvertOptions options;
        options.format = format;
        options.sameFolder = false;
        options.outputFolder = JoinPath(root, format == 0 ? L"jpeg" : L"png");
        options.existingPolicy = 2;
        CreateDirectoryW(options.outputFolder.c_str(), nullptr);
        EmptyFolder(options.outputFolder);
        std::atomic<bool> stop{false};
        const double start = bench::NowMs();
        const ConvertSummary summary = RunConversion(files, options, stop, nullptr);
        const double ms = bench::NowMs() - start;
        std::printf("%-6s %6d %9.0f %9.2f %12.1f %22.1f\n", format == 0 ? "JPEG" : "PNG", summary.converted, ms,
                    summary.converted * 1000.0 / ms, MegabytesIn(options.outputFolder), PeakWorkingSetMiB());
        if (summary.failed > 0 || summary.converted == 0) {
            std::printf("  %ls\n", ConvertSummaryText(summary).c_str());
            status = 1;
        }
        EmptyFolder(options.outputFolder);
        RemoveDirectoryW(options.outputFolder.c_str());
    }
    RemoveDirectoryW(root.c_str());
    return status;
}
