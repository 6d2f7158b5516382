// thumb_bench: thumbnail tiles for a folder of photos, the way the browser's thumbnail pool makes
// them: a cold pass with an empty on-disk cache (decode, store, fit, mat) and a warm pass that
// finds every tile in the cache, at tile sizes 128 and 256.
//
//   bash bench/make-photos.sh /tmp/photos 40        # 12-megapixel JPEGs (once)
//   cmake --build BUILD --target thumb_bench
//   bash tools/test-world.sh start BUILD
//   bash tools/wine-run.sh BUILD BUILD/bench/thumb_bench.exe 'Z:\tmp\photos' [workers]
//   bash bench/thumb-vips.sh /tmp/photos             # Debian's vipsthumbnail on the same files
//
// Every non-hidden *.jpg / *.jpeg of the folder is one tile. `workers` threads (default 1; the
// browser runs 2 to 4) share the files. The cache lives in %TEMP%\zav-thumb-bench and is cleared
// before each cold pass. Prints per size and pass: tiles, wall time, tiles per second, and the
// process's peak working set so far.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "common/com_init.h"
#include "common/image_decoder.h"
#include "main-program/browser/thumb_cache.h"
#include "main-program/browser/thumb_tile.h"

namespace {

std::vector<std::wstring> PhotosIn(const std::wstring& folder) {
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return files;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || data.cFileName[0] == L'.') continue;
        const std::wstring ext(FileExtension(data.cFileName));
        if (_wcsicmp(ext.c_str(), L".jpg") == 0 || _wcsicmp(ext.c_str(), L".jpeg") == 0) {
            files.push_back(folder + L"\\" + data.cFileName);
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return files;
}

struct Job {
    std::wstring path;
    uint64_t stamp = 0;
    uint64_t size = 0;
};

double PeakMiB() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// One pass over all jobs with `workers` threads; returns the number of tiles made.
int Pass(const std::vector<Job>& jobs, int tileSize, ThumbCache& cache, int workers) {
    std::atomic<size_t> next{0};
    std::atomic<int> made{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            ComInit com(COINIT_MULTITHREADED);
            for (size_t i = next++; i < jobs.size(); i = next++) {
                TilePixels tile;
                if (MakeThumbnailTile({jobs[i].path, tileSize, jobs[i].stamp, jobs[i].size}, &cache, tile)) {
                    TileBitmap bitmap = TileToBitmap(tile);  // what the worker hands to the list
                    if (bitmap) ++made;
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    return made.load();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: thumb_bench FOLDER [workers]\n");
        return 2;
    }
    const int workers = argc > 2 ? std::max(1, _wtoi(argv[2])) : 1;
    ComInit com(COINIT_MULTITHREADED);
    std::vector<Job> jobs;
    for (const std::wstring& path : PhotosIn(argv[1])) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) continue;
        const uint64_t modified = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                  data.ftLastWriteTime.dwLowDateTime;
        const uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        jobs.push_back({path, ThumbStamp(modified, false), size});
    }
    if (jobs.empty()) {
        std::fprintf(stderr, "no JPEG files in the folder\n");
        return 1;
    }
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    ThumbCache cache(std::wstring(temp) + L"zav-thumb-bench");
    std::printf("%zu photos, %d worker(s)\n", jobs.size(), workers);
    std::printf("size  pass  tiles    wall ms   tiles/s  peak MiB\n");
    for (int tileSize : {128, 256}) {
        if (!cache.Open(tileSize)) {
            std::fprintf(stderr, "cannot open the cache\n");
            return 1;
        }
        cache.Clear();
        for (const char* pass : {"cold", "warm"}) {
            const auto t0 = std::chrono::steady_clock::now();
            const int made = Pass(jobs, tileSize, cache, workers);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            std::printf("%4d  %s  %5d  %9.1f  %8.1f  %8.1f\n", tileSize, pass, made, ms,
                        ms > 0 ? made * 1000.0 / ms : 0.0, PeakMiB());
        }
        std::printf("      cache: %zu records, %llu bytes of JPEG\n", cache.RecordCount(),
                    static_cast<unsigned long long>(cache.DataSize()));
    }
    cache.Clear();
    return 0;
}
