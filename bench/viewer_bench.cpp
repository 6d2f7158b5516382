// Key press to new picture painted in the full-screen viewer, over a folder of large photos:
// once with the neighbours preloaded (the usual case) and once without preloading. Then the
// time from starting ZAV-Glimra.exe on the first photo to that photo on screen, full screen and
// windowed, read from the screen's pixels (nothing is sent to the program until it is seen).
//
//   bash bench/make-photos.sh /tmp/zav-photos 50          # 50 photos of 4000 x 3000 (12 MP)
//   bash tools/test-world.sh start build
//   bash tools/wine-run.sh build build/bench/viewer_bench.exe 'Z:\tmp\zav-photos' [starts]
//
// Prints the median and the 95th percentile in milliseconds for each case. The program is looked
// for at ..\bin\ZAV-Glimra.exe beside the benchmark; the settings the start cases change
// (ViewerWindowed, ViewMax) are put back afterwards.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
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
    // The viewer belongs to its window and goes with it at the end of the run.
    ViewerWindow* opened = ViewerWindow::Open(folder + L"\\" + names[0], nullptr);
    if (!opened) return {};
    ViewerWindow& viewer = *opened;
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

// ---- start to first picture on screen ----

// The screen under a window's client area, as 0x00RRGGBB values row by row.
std::vector<DWORD> ScreenOfClient(HWND hwnd, int& width, int& height) {
    RECT rc{};
    if (!GetClientRect(hwnd, &rc)) return {};
    width = rc.right;
    height = rc.bottom;
    if (width <= 0 || height <= 0) return {};
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<DWORD> out;
    if (dib && bits) {
        HGDIOBJ old = SelectObject(mem, dib);
        BitBlt(mem, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
        GdiFlush();
        const auto* p = static_cast<const DWORD*>(bits);
        out.assign(p, p + static_cast<size_t>(width) * height);
        SelectObject(mem, old);
    }
    if (dib) DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    for (DWORD& v : out) v &= 0xFFFFFF;
    return out;
}

// 7 x 7 points spread over the client area.
std::vector<DWORD> Probe(HWND hwnd) {
    int w = 0, h = 0;
    std::vector<DWORD> all = ScreenOfClient(hwnd, w, h);
    std::vector<DWORD> points;
    if (all.empty()) return points;
    for (int j = 1; j <= 7; ++j) {
        for (int i = 1; i <= 7; ++i) points.push_back(all[static_cast<size_t>(h * j / 8) * w + w * i / 8]);
    }
    return points;
}

bool Near(DWORD a, DWORD b) {
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 24) return false;
    }
    return true;
}

// Most points as on the reference (the picture settled on screen).
bool Matches(const std::vector<DWORD>& seen, const std::vector<DWORD>& reference) {
    if (seen.size() != reference.size() || seen.empty()) return false;
    size_t same = 0;
    for (size_t i = 0; i < seen.size(); ++i) same += Near(seen[i], reference[i]) ? 1 : 0;
    return same * 10 >= seen.size() * 9;
}

struct Started {
    PROCESS_INFORMATION pi{};
    bool ok = false;
};

Started StartProgram(const std::wstring& program, const std::wstring& picture) {
    Started s;
    std::wstring line = L"\"" + program + L"\" \"" + picture + L"\"";
    STARTUPINFOW si{sizeof(si)};
    s.ok = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &s.pi) != 0;
    return s;
}

struct WindowSearch {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindViewer(HWND hwnd, LPARAM lParam) {
    auto* search = reinterpret_cast<WindowSearch*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    if (pid == search->pid && lstrcmpW(name, kViewerClass) == 0 && IsWindowVisible(hwnd)) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The window the picture is drawn into: the canvas child when windowed, else the viewer itself.
HWND DrawingWindow(DWORD pid, bool windowed) {
    WindowSearch search{pid, nullptr};
    EnumWindows(FindViewer, reinterpret_cast<LPARAM>(&search));
    if (!search.found) return nullptr;
    return windowed ? FindWindowExW(search.found, nullptr, kCanvasClass, nullptr) : search.found;
}

void Stop(Started& s, HWND drawing) {
    HWND top = drawing ? GetAncestor(drawing, GA_ROOT) : nullptr;
    if (top) PostMessageW(top, WM_KEYDOWN, VK_ESCAPE, 0);
    if (WaitForSingleObject(s.pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(s.pi.hProcess, 1);
    CloseHandle(s.pi.hThread);
    CloseHandle(s.pi.hProcess);
}

// One start timed from just before process creation to the probe points matching the reference;
// an empty reference makes this the reference run (it waits 3 s for the picture to settle).
bool TimeStart(const std::wstring& program, const std::wstring& picture, bool windowed,
               std::vector<DWORD>& reference, double& ms) {
    const double start = Now();
    Started s = StartProgram(program, picture);
    if (!s.ok) return false;
    HWND drawing = nullptr;
    bool seen = false;
    while (Now() - start < 30000) {
        if (!drawing) drawing = DrawingWindow(s.pi.dwProcessId, windowed);
        if (drawing) {
            if (reference.empty()) {
                Sleep(3000);
                reference = Probe(drawing);
                // A reference of background only would time nothing.
                const size_t dark = std::count_if(reference.begin(), reference.end(),
                                                  [](DWORD v) { return Near(v, 0); });
                seen = !reference.empty() && dark * 2 < reference.size();
                if (!seen) reference.clear();
                break;
            }
            if (Matches(Probe(drawing), reference)) {
                seen = true;
                break;
            }
        }
        Sleep(2);
    }
    ms = Now() - start;
    Stop(s, drawing);
    Sleep(500);  // the desktop repaints where the window was before the next start
    return seen;
}

class SavedValue {
public:
    explicit SavedValue(const wchar_t* name) : name_(name) {
        DWORD size = sizeof(value_);
        had_ = RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, name, RRF_RT_REG_DWORD, nullptr, &value_, &size) ==
               ERROR_SUCCESS;
    }
    ~SavedValue() {
        if (had_) {
            RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, name_, REG_DWORD, &value_, sizeof(value_));
        } else {
            RegDeleteKeyValueW(HKEY_CURRENT_USER, kSettingsKey, name_);
        }
    }
    void Set(DWORD value) { RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, name_, REG_DWORD, &value, sizeof(value)); }

private:
    const wchar_t* name_;
    DWORD value_ = 0;
    bool had_ = false;
};

std::wstring ProgramBesideBench() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder = self;
    folder = folder.substr(0, folder.find_last_of(L'\\'));
    folder = folder.substr(0, folder.find_last_of(L'\\'));
    return folder + L"\\bin\\ZAV-Glimra.exe";
}

void StartToScreen(const std::wstring& picture, int starts) {
    const std::wstring program = ProgramBesideBench();
    if (GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::printf("start to first picture: %ls not found, skipped\n", program.c_str());
        return;
    }
    SavedValue windowedValue(L"ViewerWindowed");
    SavedValue maxValue(L"ViewMax");
    maxValue.Set(0);
    for (bool windowed : {false, true}) {
        windowedValue.Set(windowed ? 1 : 0);
        std::vector<DWORD> reference;
        double ms = 0;
        if (!TimeStart(program, picture, windowed, reference, ms)) {
            std::printf("start to first picture (%s): the window never showed, skipped\n",
                        windowed ? "windowed" : "full screen");
            continue;
        }
        std::vector<double> times;
        for (int i = 0; i < starts; ++i) {
            if (!TimeStart(program, picture, windowed, reference, ms)) {
                std::printf("  a start never showed the picture within 30 s\n");
                continue;
            }
            times.push_back(ms);
        }
        Report(windowed ? "start to picture, windowed" : "start to picture, full screen", times);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: viewer_bench FOLDER\n");
        return 2;
    }
    std::wstring folder = argv[1];
    ScopedComInit com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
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
    const int starts = argc >= 3 ? std::max(1, _wtoi(argv[2])) : 5;
    std::printf("starting ZAV-Glimra.exe %d times per mode on %ls\n", starts, names[0].c_str());
    StartToScreen(folder + L"\\" + names[0], starts);
    return 0;
}
