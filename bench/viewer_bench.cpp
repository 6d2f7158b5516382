// Key press to new picture painted in the full-screen viewer, over a folder of large photos:
// once with the neighbours preloaded (the usual case) and once without preloading.
//
//   bash bench/make-photos.sh /tmp/zav-photos 50          # 50 photos of 4000 x 3000 (12 MP)
//   bash tools/test-world.sh start build
//   bash tools/wine-run.sh build build/bench/viewer_bench.exe 'Z:\tmp\zav-photos'
//
// Prints the median and the 95th percentile in milliseconds for each case.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/com_init.h"
#include "common/path_text.h"
#include "common/settings.h"
#include "main-program/viewer/folder_list.h"
#include "main-program/viewer/viewer_window.h"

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

bool Pump(const std::function<bool()>& done, double timeoutMs) {
    double end = Now() + timeoutMs;
    MSG msg;
    while (!done()) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done()) break;
        if (Now() > end) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    return true;
}

void Report(const char* name, std::vector<double> ms) {
    if (ms.empty()) {
        std::printf("%-34s no samples\n", name);
        return;
    }
    std::sort(ms.begin(), ms.end());
    double median = ms[ms.size() / 2];
    double p95 = ms[std::min(ms.size() - 1, (ms.size() * 95 + 99) / 100 - 1)];
    std::printf("%-34s n=%3zu  median %8.1f ms  p95 %8.1f ms\n", name, ms.size(), median, p95);
}

// Steps through the folder and times each step from the key to the painted picture.
std::vector<double> Run(const std::wstring& folder, const std::vector<std::wstring>& names, bool preload) {
    GetSettings().PreloadNeighbors = preload;
    ViewerWindow viewer(nullptr, false, nullptr);
    if (!viewer.Create(folder + L"\\" + names[0])) return {};
    viewer.Show();
    // The decoded picture is in the cache once its result arrived, and the view's drawn flag is
    // cleared by every new picture until a paint has drawn it.
    auto shown = [&](const std::wstring& path) {
        return EqualsNoCase(viewer.CurrentPath(), path) && viewer.Cache().Find(path) != nullptr &&
               viewer.View().HasPicture() && viewer.View().HasDrawnPicture();
    };
    Pump([&] { return shown(folder + L"\\" + names[0]) && viewer.ListBuilt(); }, 60000);
    std::vector<double> times;
    for (size_t i = 1; i < names.size(); ++i) {
        std::wstring path = folder + L"\\" + names[i];
        if (preload) Pump([&] { return viewer.Cache().Find(path) != nullptr; }, 60000);
        double start = Now();
        SendMessageW(viewer.Window(), WM_KEYDOWN, VK_RIGHT, 0);
        UpdateWindow(viewer.Window());  // a cached picture paints right here
        if (!Pump([&] { return shown(path); }, 60000)) break;
        times.push_back(Now() - start);
    }
    DestroyWindow(viewer.Window());
    return times;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: viewer_bench FOLDER\n");
        return 2;
    }
    std::wstring folder = argv[1];
    ComInit com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    std::vector<std::wstring> names = BuildFolderList(folder, false);
    if (names.size() < 2) {
        std::fprintf(stderr, "need at least two pictures in the folder\n");
        return 2;
    }
    Settings& s = GetSettings();
    s.ViewerWindowed = false;  // the default full-screen viewer
    s.ShrinkLarge = true;
    std::printf("%zu pictures, full-screen viewer, decoding into the monitor's size\n", names.size());
    Report("step to a preloaded picture", Run(folder, names, true));
    Report("step without preloading", Run(folder, names, false));
    return 0;
}
