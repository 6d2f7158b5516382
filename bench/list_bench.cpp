// list_bench: how long the browser takes to turn a folder into sorted rows: ReadFolder (beside a
// bare enumeration loop of the same folder in the same run), then BuildItems, then SortItems by
// name (what every navigation does), by size descending (a click on "Размер"), by name
// descending, by time and by picture area, for folders of 1,000, 10,000 and 100,000 files.
//
//   cmake --build BUILD --target list_bench
//   bash tools/test-world.sh start BUILD
//   bash tools/wine-run.sh BUILD BUILD/bench/list_bench.exe [rounds] [folder]
//
// The folders are made once under `folder` (default: %TEMP%\zav-list-bench) and reused by later
// runs (a sub-folder "ready" marks a finished one). Under Wine every new file name costs a scan
// of the whole folder, so making the 100,000 files there takes a quarter of an hour; the same
// names are made in seconds from the Linux side, e.g. for the default folder:
//   python3 -c "import os,sys;d=sys.argv[1];os.makedirs(d+'/ready',exist_ok=True);k=['IMG_%06d.jpg',
//     'photo %d.png','Видео %d.mp4','scan-%d.tif','notes %d.txt'];[open(os.path.join(d,k[i%5]%i),'a').close()
//     for i in range(100000)]" BUILD/wineprefix/drive_c/users/$USER/Temp/zav-list-bench/files-100000
// Each size is measured `rounds` times (default 5) after one untimed pass that warms the
// file-system cache; the program prints the median and the 95th percentile in milliseconds per step.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "main-program/browser/folder_reader.h"
#include "main-program/browser/item_sort.h"
#include "main-program/browser/list_items.h"
#include "bench_timing.h"  // beside this file

namespace {

using bench::NowMs;
using bench::Percentile;

// Names like a camera folder with a few other kinds mixed in, so that the logical comparison
// meets digits, letters and several extensions.
std::wstring BenchName(size_t i) {
    static const wchar_t* const kinds[] = {L"IMG_%06zu.jpg", L"photo %zu.png", L"Видео %zu.mp4", L"scan-%zu.tif",
                                           L"notes %zu.txt"};
    wchar_t name[64];
    std::swprintf(name, 64, kinds[i % 5], i);
    return name;
}

bool MakeEmptyFile(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_EXISTS;
    CloseHandle(h);
    return true;
}

// Makes the folder with `count` empty files unless an earlier run finished it (marked by a
// sub-folder "ready", which also puts one folder row into the list).
bool PrepareFolder(const std::wstring& folder, size_t count) {
    const std::wstring ready = folder + L"\\ready";
    const DWORD attributes = GetFileAttributesW(ready.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
    std::printf("making %zu files in %ls ...\n", count, folder.c_str());
    std::fflush(stdout);
    CreateDirectoryW(folder.c_str(), nullptr);
    for (size_t i = 0; i < count; ++i) {
        if (!MakeEmptyFile(folder + L"\\" + BenchName(i))) return false;
    }
    return CreateDirectoryW(ready.c_str(), nullptr) != FALSE;
}

struct Timings {
    std::vector<double> bare, read, build, byName, bySize, nameDesc, byTime, byArea, total;
};

// The floor ReadFolder is measured against: the same enumeration (basic information, large
// fetch) that only counts the entries.
size_t BareEnumeration(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) return 0;
    size_t count = 0;
    do {
        ++count;
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return count;
}

bool MeasureOnce(const std::wstring& folder, Timings* out, size_t* rowCount) {
    const double tb = NowMs();
    if (BareEnumeration(folder) == 0) return false;
    const double t0 = NowMs();
    std::vector<FolderEntry> entries;
    if (!ReadFolder(folder, false, entries)) return false;
    const double t1 = NowMs();
    std::vector<ListItem> rows = BuildItems(folder, entries);
    const double t2 = NowMs();
    SortItems(rows, kColumnName, true);
    const double t3 = NowMs();
    SortItems(rows, kColumnSize, false);
    const double t4 = NowMs();
    SortItems(rows, kColumnName, false);
    const double t5 = NowMs();
    SortItems(rows, kColumnModified, true);
    const double t6 = NowMs();
    // Half the rows with a picture size, as while the information column fills.
    for (size_t i = 0; i < rows.size(); i += 2) rows[i].width = rows[i].height = static_cast<uint32_t>(i % 97 + 1);
    SortItems(rows, kColumnInfo, false);
    const double t7 = NowMs();
    *rowCount = rows.size();
    if (out) {
        out->bare.push_back(t0 - tb);
        out->nameDesc.push_back(t5 - t4);
        out->byTime.push_back(t6 - t5);
        out->byArea.push_back(t7 - t6);
        out->read.push_back(t1 - t0);
        out->build.push_back(t2 - t1);
        out->byName.push_back(t3 - t2);
        out->bySize.push_back(t4 - t3);
        out->total.push_back(t4 - t0);
    }
    return true;
}

void Report(const char* step, const std::vector<double>& values) {
    std::printf("  %-22s median %9.2f ms   p95 %9.2f ms\n", step, Percentile(values, 50), Percentile(values, 95));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 5;
    std::wstring root;
    if (argc > 2) {
        root = argv[2];
    } else {
        wchar_t temp[MAX_PATH + 1];
        const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
        if (n == 0 || n > MAX_PATH) {
            std::printf("no temporary folder\n");
            return 1;
        }
        root = std::wstring(temp, n) + L"zav-list-bench";
    }
    CreateDirectoryW(root.c_str(), nullptr);

    for (size_t count : {size_t{1000}, size_t{10000}, size_t{100000}}) {
        const std::wstring folder = root + L"\\files-" + std::to_wstring(count);
        if (!PrepareFolder(folder, count)) {
            std::printf("could not make %ls\n", folder.c_str());
            return 1;
        }
        size_t rows = 0;
        if (!MeasureOnce(folder, nullptr, &rows)) {  // warm-up, untimed
            std::printf("could not read %ls\n", folder.c_str());
            return 1;
        }
        Timings timings;
        for (int r = 0; r < rounds; ++r) MeasureOnce(folder, &timings, &rows);
        std::printf("%zu files (%zu rows), %d rounds:\n", count, rows, rounds);
        Report("bare enumeration", timings.bare);
        Report("ReadFolder", timings.read);
        Report("BuildItems", timings.build);
        Report("SortItems by name", timings.byName);
        Report("SortItems by size desc", timings.bySize);
        Report("SortItems by name desc", timings.nameDesc);
        Report("SortItems by time", timings.byTime);
        Report("SortItems by area desc", timings.byArea);
        Report("read, build, 2 sorts", timings.total);
        std::printf("  ReadFolder / bare enumeration: %.2f\n",
                    Percentile(timings.read, 50) / std::max(0.001, Percentile(timings.bare, 50)));
        std::fflush(stdout);
    }
    return 0;
}
