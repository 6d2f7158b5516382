// The browser with large folders: navigation to the first painted list, a refresh after one
// file changed and a refresh of an unchanged folder, for 1,000, 10,000 and 100,000 files.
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

void Report(const std::string& name, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) return;
    double p95 = ms[std::min(ms.size() - 1, (ms.size() * 95 + 99) / 100 - 1)];
    std::printf("%-40s median %9.1f ms  p95 %9.1f ms\n", name.c_str(), ms[ms.size() / 2], p95);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 5;
    ComInit com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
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
        std::vector<double> navigate, refreshChanged, refreshSame;
        std::wstring changing = folders[f] + L"\\notes 4.txt";
        for (int r = 0; r < rounds; ++r) {
            double t0 = Now();
            browser.Navigate(folders[f], false);
            UpdateWindow(browser.List());
            navigate.push_back(Now() - t0);
            Pump();

            HANDLE h = CreateFileW(changing.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            DWORD written = 0;
            if (h != INVALID_HANDLE_VALUE) {
                WriteFile(h, "x", 1, &written, nullptr);
                CloseHandle(h);
            }
            t0 = Now();
            browser.RefreshFolder();
            UpdateWindow(browser.List());
            refreshChanged.push_back(Now() - t0);

            t0 = Now();
            browser.RefreshFolder();
            refreshSame.push_back(Now() - t0);
            Pump();
        }
        std::string n = std::to_string(browser.Rows().size() - 2) + " files: ";
        Report(n + "navigate to first paint", navigate);
        Report(n + "refresh, one file changed", refreshChanged);
        Report(n + "refresh, nothing changed", refreshSame);
    }
    return 0;
}
