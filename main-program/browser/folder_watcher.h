#pragma once
// Watches the one folder the browser shows and tells the browser window that something in it
// changed. The watcher never says what changed: the browser re-reads the folder itself (after the
// debounce of WatchDebounce), so the thread stays tiny and cannot get out of step with the list.
#include <windows.h>

#include "common/handles.h"

#include <atomic>
#include <string>
#include <thread>

class FolderWatcher {
public:
    FolderWatcher() = default;
    ~FolderWatcher() { Stop(); }
    // The thread keeps the address of the notification flag, so the object never moves.
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // Stops any previous watcher, then watches the folder's own entries (not its sub-trees) and
    // posts `message` (no parameters) to `window` after changes. Returns once the first change
    // read is pending, so every change made after the call is reported. Returns false, with
    // nothing watched and an empty Path(), when the path is empty, the window does not exist or
    // the folder cannot be opened for watching.
    bool Start(const std::wstring& folder, HWND window, UINT message);

    // Ends the watcher and waits for its thread; afterwards nothing more is posted. Does nothing
    // when none runs. Calling it from the watcher thread itself throws std::logic_error.
    void Stop();

    // The folder handed to the last successful Start (empty when stopped). It stays set when the
    // thread ended on its own after a read error, so the browser does not restart a watcher on the
    // same folder over and over; the next navigation to another folder does.
    const std::wstring& Path() const { return path_; }

    // True while the thread is waiting for changes (false once it ended, by Stop or by an error).
    bool Running() const { return running_.load(); }

    // Called by the window when it handles the message: the thread posts again only after this,
    // so at most one message from the watcher waits in the window's queue.
    void Acknowledge() { posted_.exchange(false); }

    // The change filter of the reads: file name, folder name, size and last write.
    static constexpr DWORD kChangeFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                           FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
    // Size of each change read's buffer; its contents are never looked at.
    static constexpr DWORD kBufferBytes = 16384;

private:
    std::thread thread_;
    ScopedHandle stopEvent_;  // manual reset; signalled by Stop
    HWND window_ = nullptr;
    std::wstring path_;
    std::atomic<bool> posted_{false};
    std::atomic<bool> running_{false};
};
