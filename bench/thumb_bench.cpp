// thumb_bench: thumbnail tiles and picture information for a folder of pictures, the way the
// browser's thumbnail pool makes them: per kind of picture, the information column (ReadImageInfo
// of every file), then at tile sizes 128 and 256 a cold pass with an empty on-disk cache (decode,
// store, fit, mat) and a warm pass that finds every tile in the cache.
//
//   bash bench/make-thumb-set.sh /tmp/zav-thumbs             # 800 camera-like, 100 plain, 100 PNG (once)
//   cmake --build BUILD --target thumb_bench
//   bash tools/test-world.sh start BUILD
//   bash bench/thumb-run.sh BUILD /tmp/zav-thumbs             # 1 and 2 workers, then vipsthumbnail
// or by hand:
//   bash tools/wine-run.sh BUILD BUILD/bench/thumb_bench.exe 'Z:\tmp\zav-thumbs' [workers]
//
// FOLDER is either such a set (its sub-folders camera, plain and png are measured one after the
// other; at 256 only the first 100 camera-like photos, whose EXIF thumbnails are then too small,
// so that those tiles are full decodes) or any folder of pictures (measured as one kind). Every
// .jpg, .jpeg and .png is one tile. `workers` threads (default 1; the browser runs 2 to 4) share
// the files. The cache lives in %TEMP%\zav-thumb-bench and is cleared before each cold pass.
// Prints per kind, size and pass: files, wall time, files per second, and the peak working set
// and private memory of the process during that pass (sampled every 5 ms).
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/com_init.h"
#include "common/image_decoder.h"
#include "main-program/browser/thumb_cache.h"
#include "main-program/browser/thumb_tile.h"

namespace {

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<std::wstring> PicturesIn(const std::wstring& folder) {
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return files;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || data.cFileName[0] == L'.') continue;
        const std::wstring ext(FileExtension(data.cFileName));
        if (_wcsicmp(ext.c_str(), L".jpg") == 0 || _wcsicmp(ext.c_str(), L".jpeg") == 0 ||
            _wcsicmp(ext.c_str(), L".png") == 0) {
            files.push_back(folder + L"\\" + data.cFileName);
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
    std::sort(files.begin(), files.end());
    return files;
}

struct Job {
    std::wstring path;
    uint64_t stamp = 0;
    uint64_t size = 0;
};

std::vector<Job> JobsFor(const std::vector<std::wstring>& paths) {
    std::vector<Job> jobs;
    for (const std::wstring& path : paths) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) continue;
        const uint64_t modified = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                  data.ftLastWriteTime.dwLowDateTime;
        const uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        jobs.push_back({path, ThumbStamp(modified, false), size});
    }
    return jobs;
}

// The largest working set and private memory seen while a pass runs.
class MemorySampler {
public:
    MemorySampler() : thread_([this] { Run(); }) {}
    ~MemorySampler() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    double PeakWorkingSetMiB() const { return peakWorking_.load() / (1024.0 * 1024.0); }
    double PeakPrivateMiB() const { return peakPrivate_.load() / (1024.0 * 1024.0); }

private:
    void Sample() {
        PROCESS_MEMORY_COUNTERS_EX counters{};
        counters.cb = sizeof counters;
        if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                  sizeof counters)) {
            return;
        }
        peakWorking_ = std::max<size_t>(peakWorking_.load(), counters.WorkingSetSize);
        peakPrivate_ = std::max<size_t>(peakPrivate_.load(), counters.PrivateUsage);
    }
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_) {
            Sample();
            wake_.wait_for(lock, std::chrono::milliseconds(5));
        }
        Sample();
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::atomic<size_t> peakWorking_{0};
    std::atomic<size_t> peakPrivate_{0};
    std::thread thread_;
};

// Runs `work(i)` for every index with `workers` threads, each with COM for the multithreaded
// apartment as the pool's workers have it; returns how many calls answered true.
template <typename Work>
int RunOnWorkers(size_t count, int workers, Work work) {
    std::atomic<size_t> next{0};
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            ScopedComInit com(COINIT_MULTITHREADED);
            for (size_t i = next++; i < count; i = next++) {
                if (work(i)) ++done;
            }
            ReleaseWicFactory();
        });
    }
    for (auto& t : threads) t.join();
    return done.load();
}

void PrintLine(const char* kind, const char* what, int files, double ms, const MemorySampler& memory) {
    std::printf("%-7s %-10s %6d  %9.1f  %8.1f  %8.1f  %8.1f\n", kind, what, files, ms,
                ms > 0 ? files * 1000.0 / ms : 0.0, memory.PeakWorkingSetMiB(), memory.PeakPrivateMiB());
    std::fflush(stdout);
}

double MsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// At 256 the camera-like photos' 160 x 120 EXIF thumbnails are too small and every tile is a full
// decode like a plain JPEG's: the first `limit256` files show the rate without taking minutes.
void MeasureKind(const char* kind, const std::vector<Job>& allJobs, ThumbCache& cache, int workers,
                 size_t limit256) {
    {
        MemorySampler memory;
        const auto t0 = std::chrono::steady_clock::now();
        const int read = RunOnWorkers(allJobs.size(), workers, [&](size_t i) {
            ImageInfo info;
            return ReadImageInfo(allJobs[i].path, info) && info.width > 0;
        });
        PrintLine(kind, "info", read, MsSince(t0), memory);
    }
    for (int tileSize : {128, 256}) {
        const std::vector<Job> jobs(allJobs.begin(),
                                    allJobs.begin() + (tileSize == 256 ? std::min(limit256, allJobs.size())
                                                                       : allJobs.size()));
        if (!cache.Open(tileSize)) {
            std::fprintf(stderr, "cannot open the cache\n");
            std::exit(1);
        }
        cache.Clear();
        for (const char* pass : {"cold", "warm"}) {
            MemorySampler memory;
            const auto t0 = std::chrono::steady_clock::now();
            const int made = RunOnWorkers(jobs.size(), workers, [&](size_t i) {
                TilePixels tile;
                if (!MakeThumbnailTile({jobs[i].path, tileSize, jobs[i].stamp, jobs[i].size}, &cache, tile)) {
                    return false;
                }
                ScopedBitmap bitmap = TileToBitmap(tile);  // what the worker hands to the list
                return static_cast<bool>(bitmap);
            });
            char what[32];
            std::snprintf(what, sizeof what, "%d %s", tileSize, pass);
            PrintLine(kind, what, made, MsSince(t0), memory);
        }
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: thumb_bench FOLDER [workers]\n");
        return 2;
    }
    const std::wstring root = argv[1];
    const int workers = argc > 2 ? std::max(1, _wtoi(argv[2])) : 1;
    ScopedComInit com(COINIT_MULTITHREADED);

    struct Kind {
        const char* name;
        std::vector<Job> jobs;
    };
    std::vector<Kind> kinds;
    if (Exists(root + L"\\camera") && Exists(root + L"\\plain") && Exists(root + L"\\png")) {
        kinds.push_back({"camera", JobsFor(PicturesIn(root + L"\\camera"))});
        kinds.push_back({"plain", JobsFor(PicturesIn(root + L"\\plain"))});
        kinds.push_back({"png", JobsFor(PicturesIn(root + L"\\png"))});
    } else {
        kinds.push_back({"folder", JobsFor(PicturesIn(root))});
    }
    if (kinds.back().jobs.empty()) {
        std::fprintf(stderr, "no pictures in the folder\n");
        return 1;
    }
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    ThumbCache cache(std::wstring(temp) + L"zav-thumb-bench");
    std::printf("ZAV Glimra, %d worker(s)\n", workers);
    for (const Kind& k : kinds) std::printf("  %s: %zu files\n", k.name, k.jobs.size());
    std::printf("kind    pass        files    wall ms   files/s   peak WS  peak priv (MiB)\n");
    for (const Kind& k : kinds) {
        MeasureKind(k.name, k.jobs, cache, workers, std::string(k.name) == "camera" ? 100 : k.jobs.size());
    }
    cache.Clear();
    return 0;
}
