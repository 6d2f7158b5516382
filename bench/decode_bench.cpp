// decode_bench: how long DecodeImage takes for large JPEGs, into a 3840 x 2160 box (what the
// viewer asks for on a 4K screen) and at full resolution.
//
//   cmake --build BUILD --target decode_bench
//   bash tools/test-world.sh start BUILD
//   bash tools/wine-run.sh BUILD BUILD/bench/decode_bench.exe 'Z:\path\to\folder' [rounds]
//
// Every *.jpg / *.jpeg file of the folder is decoded `rounds` times (default 3) in each mode,
// after one untimed pass that warms the file cache. Prints the count, median and 95th percentile
// in milliseconds per mode. A folder of test pictures can be made with ImageMagick, e.g.
//   for i in 1 2 3 4 5 6; do convert -size 6000x4000 plasma:fractal -quality 85 big$i.jpg; done
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/com_init.h"
#include "common/image_decoder.h"
#include "bench_timing.h"  // beside this file

namespace {

std::string Utf8(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(std::max(n, 0)), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::vector<std::wstring> JpegsIn(const std::wstring& folder) {
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return files;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const std::wstring_view ext = FileExtension(data.cFileName);
        if (ext.size() >= 4 && (_wcsicmp(std::wstring(ext).c_str(), L".jpg") == 0 ||
                                _wcsicmp(std::wstring(ext).c_str(), L".jpeg") == 0)) {
            files.push_back(folder + L"\\" + data.cFileName);
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
    std::sort(files.begin(), files.end());
    return files;
}

using bench::NowMs;
using bench::Percentile;

double Median(const std::vector<double>& sorted) {
    if (sorted.empty()) return 0;
    const size_t n = sorted.size();
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

void RunMode(const char* label, const std::vector<std::wstring>& files, int rounds, int boxW, int boxH) {
    std::vector<double> times;
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const std::wstring& file : files) {
            LoadedImage image;
            const double start = NowMs();
            const bool ok = DecodeImage(file, boxW, boxH, false, image);
            const double elapsed = NowMs() - start;
            if (ok) {
                times.push_back(elapsed);
            } else {
                ++failures;
                if (round == 0) std::printf("  failed: %s\n", Utf8(file).c_str());
            }
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("%-22s decodes %4zu  failed %3d  median %8.1f ms  p95 %8.1f ms\n", label, times.size(), failures,
                Median(times), Percentile(times, 95));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::printf("usage: decode_bench FOLDER [rounds]\n");
        return 2;
    }
    const std::wstring folder = argv[1];
    const int rounds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 3;
    // The viewer's loader threads decode in the multithreaded apartment.
    ScopedComInit com(COINIT_MULTITHREADED);
    if (!com || !GetWicFactory()) {
        std::printf("no imaging factory\n");
        return 1;
    }
    const std::vector<std::wstring> files = JpegsIn(folder);
    if (files.empty()) {
        std::printf("no JPEG files in %s\n", Utf8(folder).c_str());
        return 1;
    }
    std::printf("%zu JPEG files, %d rounds\n", files.size(), rounds);
    for (const std::wstring& file : files) {  // untimed: brings the files into the cache
        LoadedImage image;
        DecodeImage(file, 3840, 2160, false, image);
    }
    RunMode("box 3840 x 2160", files, rounds, 3840, 2160);
    RunMode("full resolution", files, rounds, 0, 0);
    return 0;
}
