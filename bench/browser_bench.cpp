// The browser with large folders: navigation to the first painted list, a refresh after one
// file changed and a refresh of an unchanged folder, for 1,000, 10,000 and 100,000 files, beside a
// bare enumeration of the same folder in the same run. Refreshes are measured both ways: the
// synchronous RefreshFolder (read on the interface thread) and the watcher's StartRefresh (read
// on a worker): for the latter, the time until the merged rows are shown and the longest single
// message the interface thread handled meanwhile (how long the window could not respond).
//
//   bash tools/test-world.sh start build
//   bash bench/make-folders.sh build/wineprefix/drive_c/users/$USER/Temp/zav-list-bench
//   bash tools/wine-run.sh build build/bench/browser_bench.exe [rounds] [base folder]
//
// The folders BASE\files-N (default base: %TEMP%\zav-list-bench) are made from the Linux side by
// bench/make-folders.sh. Prints the median and the 95th percentile in milliseconds per case.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/com_init.h"
#include "common/settings.h"
#include "main-program/browser/browser_window.h"
#include "main-program/browser/browser_window_testing.h"

namespace {

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

std::wstring DefaultBase() {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    return std::wstring(temp) + L"zav-list-bench";
}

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

// Handles messages until the refresh's reading has been merged; returns the longest time one
// message (or the StartRefresh call itself, passed in) kept the interface thread busy.
double PumpUntilMerged(BrowserWindow& browser, double startCost) {
    double longest = startCost;
    while (BrowserWindowTesting(browser).RefreshInFlight()) {
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            const double t = Now();
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            longest = std::max(longest, Now() - t);
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
        }
    }
    return longest;
}

void Append(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD written = 0;
    if (h != INVALID_HANDLE_VALUE) {
        WriteFile(h, "x", 1, &written, nullptr);
        CloseHandle(h);
    }
}

void Report(const std::string& name, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) return;
    double p95 = ms[std::min(ms.size() - 1, (ms.size() * 95 + 99) / 100 - 1)];
    std::printf("%-54s median %9.1f ms  p95 %9.1f ms\n", name.c_str(), ms[ms.size() / 2], p95);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 5;
    ScopedComInit com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    Settings& s = GetSettings();
    s.WinW = 1200;
    s.WinH = 800;
    std::wstring base = argc > 2 ? argv[2] : DefaultBase();
    std::vector<std::wstring> folders;
    for (int count : {1000, 10000, 100000}) {
        std::wstring folder = base + L"\\files-" + std::to_wstring(count);
        if (GetFileAttributesW((folder + L"\\ready").c_str()) == INVALID_FILE_ATTRIBUTES) {
            std::fwprintf(stderr, L"missing %ls: make it with bench/make-folders.sh\n", folder.c_str());
            return 2;
        }
        folders.push_back(folder);
    }

    BrowserWindow browser;
    if (!browser.Create(folders[0], L"")) return 1;
    Pump();
    for (size_t f = 0; f < folders.size(); ++f) {
        std::vector<double> bare, navigate, refreshChanged, refreshSame, asyncChanged, asyncChangedBlock, asyncSame,
            asyncSameBlock;
        std::wstring changing = folders[f] + L"\\notes 4.txt";
        for (int r = 0; r < rounds; ++r) {
            double t0 = Now();
            BareEnumeration(folders[f]);
            bare.push_back(Now() - t0);

            t0 = Now();
            browser.Navigate(folders[f], false);
            UpdateWindow(browser.List());
            navigate.push_back(Now() - t0);
            Pump();

            Append(changing);
            t0 = Now();
            browser.RefreshFolder();
            UpdateWindow(browser.List());
            refreshChanged.push_back(Now() - t0);

            t0 = Now();
            browser.RefreshFolder();
            refreshSame.push_back(Now() - t0);
            Pump();

            Append(changing);
            t0 = Now();
            browser.StartRefresh();
            double started = Now() - t0;
            asyncChangedBlock.push_back(PumpUntilMerged(browser, started));
            UpdateWindow(browser.List());
            asyncChanged.push_back(Now() - t0);

            t0 = Now();
            browser.StartRefresh();
            started = Now() - t0;
            asyncSameBlock.push_back(PumpUntilMerged(browser, started));
            asyncSame.push_back(Now() - t0);
            Pump();
        }
        std::string n = std::to_string(BrowserWindowTesting(browser).Rows().size() - 2) + " files: ";
        Report(n + "bare enumeration", bare);
        Report(n + "navigate to first paint", navigate);
        Report(n + "refresh on UI, one file changed", refreshChanged);
        Report(n + "refresh on UI, nothing changed", refreshSame);
        Report(n + "worker refresh, changed: shown", asyncChanged);
        Report(n + "worker refresh, changed: longest block", asyncChangedBlock);
        Report(n + "worker refresh, same: done", asyncSame);
        Report(n + "worker refresh, same: longest block", asyncSameBlock);
        std::fflush(stdout);
    }
    return 0;
}
