#include "main-program/browser/folder_watcher.h"

#include "main-program/browser/folder_reader.h"

#include <future>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// Everything the watcher thread needs; the thread owns it and frees it when it ends. The stop
// event and the two flags belong to the FolderWatcher, which joins the thread before it lets go of
// them.
struct WatchStart {
    HANDLE stopEvent = nullptr;
    UINT message = 0;
    HWND window = nullptr;
    std::wstring path;
    std::atomic<bool>* posted = nullptr;
    std::atomic<bool>* running = nullptr;
    std::promise<bool> armed;  // true once the first change read is pending, false on failure
};

void WatchFolder(WatchStart start) {
    // A directory opens only with backup semantics; sharing everything keeps the user free to
    // rename, write and even delete the folder while it is shown.
    // Folders past the classic length limit open only in the prefixed form.
    ScopedHandle folder(CreateFileW(SystemPath(start.path).c_str(), FILE_LIST_DIRECTORY,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED,
                                    nullptr));
    ScopedHandle readDone(folder ? CreateEventW(nullptr, TRUE, FALSE, nullptr) : nullptr);
    if (!folder || !readDone) {
        start.armed.set_value(false);
        return;
    }
    // DWORD elements: the system writes DWORD-aligned records into this buffer.
    std::vector<DWORD> buffer(FolderWatcher::kBufferBytes / sizeof(DWORD));
    bool first = true;
    for (;;) {
        ResetEvent(readDone.get());
        OVERLAPPED overlapped{};
        overlapped.hEvent = readDone.get();
        if (!ReadDirectoryChangesW(folder.get(), buffer.data(), FolderWatcher::kBufferBytes, FALSE,
                                   FolderWatcher::kChangeFilter, nullptr, &overlapped, nullptr)) {
            break;
        }
        if (first) {
            // Changes are recorded from the first pending read on: only now may Start return.
            first = false;
            start.running->store(true);
            start.armed.set_value(true);
        }
        // The stop event comes first so that a stop wins over a change arriving at the same time.
        const HANDLE waits[2] = {start.stopEvent, readDone.get()};
        const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        DWORD bytes = 0;
        if (woke != WAIT_OBJECT_0 + 1) {
            // The read writes into buffer and overlapped: it must be over before they go away.
            CancelIoEx(folder.get(), &overlapped);
            GetOverlappedResult(folder.get(), &overlapped, &bytes, TRUE);
            break;
        }
        // An error (the folder is gone, the share went away) ends watching quietly. Zero bytes
        // means the buffer overflowed, which is just another change.
        if (!GetOverlappedResult(folder.get(), &overlapped, &bytes, FALSE)) break;
        if (!start.posted->exchange(true)) {
            if (!PostMessageW(start.window, start.message, 0, 0)) start.posted->store(false);
        }
    }
    start.running->store(false);
    if (first) start.armed.set_value(false);
}

}  // namespace

bool FolderWatcher::Start(const std::wstring& folder, HWND window, UINT message) {
    Stop();
    if (folder.empty() || !window || !IsWindow(window)) return false;
    ScopedHandle stopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!stopEvent) return false;
    // A message still queued for the previous window would never clear the flag.
    if (window != window_) posted_.store(false);
    window_ = window;

    WatchStart start;
    start.stopEvent = stopEvent.get();
    start.message = message;
    start.window = window;
    start.path = folder;
    start.posted = &posted_;
    start.running = &running_;
    std::future<bool> armed = start.armed.get_future();
    try {
        thread_ = std::thread(WatchFolder, std::move(start));
    } catch (const std::system_error&) {
        return false;
    }
    if (!armed.get()) {
        thread_.join();
        return false;
    }
    stopEvent_ = std::move(stopEvent);
    path_ = folder;
    return true;
}

void FolderWatcher::Stop() {
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id()) {
            throw std::logic_error("FolderWatcher::Stop called from the watcher thread");
        }
        SetEvent(stopEvent_.get());
        thread_.join();
    }
    stopEvent_.reset();
    path_.clear();
}
