#pragma once
// The folder browser's main window: toolbar, drive bar, address bar, folder tree, the virtual file
// list, the preview pane, splitters and the status line. The window creates and lays out its
// children, owns the rows and dispatches its messages; what it does is split among collaborators
// that hold it: navigation and history (BrowserNavigation), opening rows (BrowserOpening),
// renaming and new folders (BrowserRenaming), commands and menus (BrowserMenus), thumbnails and
// the information column (BrowserThumbnails), deleting, the clipboard and drag and drop
// (BrowserFileOperations); the drive bar, tree, splitters, preview and status line are
// components of their own. Tests read its inner state through browser_window_testing.h.
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "common/handles.h"
#include "common/task_pool.h"
#include "common/view_mode.h"
#include "common/window_base.h"
#include "main-program/app_messages.h"
#include "main-program/browser/browser_batch.h"
#include "main-program/browser/browser_file_operations.h"
#include "main-program/browser/browser_layout.h"
#include "main-program/browser/browser_menus.h"
#include "main-program/browser/browser_navigation.h"
#include "main-program/browser/browser_opening.h"
#include "main-program/browser/browser_renaming.h"
#include "main-program/browser/browser_thumbnails.h"
#include "main-program/browser/drive_bar.h"
#include "main-program/browser/folder_tree.h"
#include "main-program/browser/folder_watcher.h"
#include "main-program/browser/list_item.h"
#include "main-program/browser/preview_pane.h"
#include "main-program/browser/refresh_merge.h"
#include "main-program/browser/splitter.h"
#include "main-program/browser/status_line.h"
#include "main-program/browser/status_texts.h"
#include "main-program/browser/thumb_cache.h"
#include "main-program/browser/thumb_slots.h"
#include "main-program/browser/watch_debounce.h"

inline constexpr const wchar_t* kBrowserClass = L"ZAVGlimraBrowser";
inline constexpr const wchar_t* kModelClass = L"ZAVGlimraModel";

enum BrowserControl : int {
    kListId = 2002,
    kStatusId = 2003,
    kToolbarId = 2004,
    kAddressId = 2005,
    kLeftSplitterId = 2006,
    kRightSplitterId = 2007,
    kPreviewId = 2008,
    kDriveBarId = 2010,
};

// The private messages (WM_BROWSER_*) are listed in main-program/app_messages.h.

// The list's small icons in table and list view (96 DPI values): icon, and the cell it sits in.
inline constexpr int kSmallIconSize = 22;
inline constexpr int kSmallIconCellWidth = 22 + 6;
inline constexpr int kSmallIconCellHeight = 26;

inline constexpr UINT_PTR kResortTimer = 11;
inline constexpr UINT_PTR kRefreshTimer = 13;
// One shot, 4 s after the first layout: the comic cache is trimmed on a thread of its own.
inline constexpr UINT_PTR kStartupTimer = 17;
inline constexpr UINT kStartupDelayMs = 4000;

// The results of the thumbnail and information jobs (InfoResult, ThumbResult) are declared in
// main-program/browser/browser_thumbnails.h.

// The object is held by its creator (RunBrowser, a test); the window's end only unbinds it.
class BrowserWindow : public WindowBase {
    // The collaborators work on the window's rows and controls.
    friend class BrowserNavigation;
    friend class BrowserOpening;
    friend class BrowserRenaming;
    friend class BrowserMenus;
    friend class BrowserThumbnails;
    friend class BrowserFileOperations;
    friend class BrowserBatchTools;
    friend class BrowserWindowTesting;  // main-program/browser/browser_window_testing.h

public:
    BrowserWindow();
    ~BrowserWindow() override;

    // Creates and shows the window on the folder with the file selected; false when it cannot.
    bool Create(const std::wstring& startFolder, const std::wstring& selectPath);
    // Runs the message loop until the window closes; the exit code.
    int MessageLoop();

    void Navigate(const std::wstring& folder, bool addToHistory);
    void Reload();
    void GoUp();
    void GoBack();
    void GoForward();
    void OpenFocused();
    void RefreshFolder();
    // The refresh after outside changes: the folder is read on a worker and merged when the
    // reading arrives (WM_BROWSER_REFRESH_READY); one reading at a time.
    void StartRefresh();
    bool SelectName(const std::wstring& name);
    // Selects every row FindName finds for the names, focuses the first, shows it, focuses the list.
    void SelectNames(const std::vector<std::wstring>& names);
    void SelectRow(int index, bool scroll = true);
    int FocusedRow() const;

    HWND Window() const { return hwnd_; }
    HWND List() const { return list_; }
    HWND Tree() const { return tree_.hwnd(); }
    HWND Address() const { return address_; }
    HWND Toolbar() const { return toolbar_; }
    HWND DriveBarWindow() const { return driveBar_.Handle(); }
    HWND StatusWindow() const { return statusLine_.Handle(); }
    HWND Viewer() const { return opening_.Viewer(); }
    const std::wstring& Folder() const { return folder_; }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    static LRESULT CALLBACK ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR);
    bool OnThumbKey(WPARAM key);

    void CreateChildren();
    void CreateToolbar();
    void CreateColumns();
    void Layout();
    void Paint();
    // A splitter was dragged to x in the window's client coordinates.
    void OnSplitterMoved(BrowserSplitter which, int x);
    void OnDestroy();
    void StartCacheTrimming();  // the startup timer: the comic cache trimmed on its own thread

    LRESULT OnNotify(NMHDR* header);
    LRESULT OnListNotify(NMHDR* header);
    LRESULT OnHeaderNotify(NMHDR* header);
    LRESULT OnListCustomDraw(NMLVCUSTOMDRAW* draw);
    void OnGetDispInfo(NMLVDISPINFOW* info);
    void OnColumnClick(int column);
    void OnFolderChanged();
    void OnRefreshTimer();
    void OnRefreshReady(FolderReading& reading);
    void ApplyRefresh(RefreshOutcome& outcome);
    ListPlace CurrentPlace() const;

    void ApplyViewMode();
    void SetViewMode(ViewMode mode);
    void UpdateHeaderArrow();
    void SortAndKeepFocus();
    void FitNameColumnInListMode();
    void UpdateStatus();
    void PostTick();
    void OnTick();
    void SortRows();
    int SmallIconIndex(const ListItem& row);
    std::wstring FullPath(int row) const;
    std::vector<std::wstring> SelectedPaths() const;
    int FirstSelectedFile() const;
    void SetListCount(bool keepScroll);
    void RepaintAllRows();

    HWND toolbar_ = nullptr;
    DriveBar driveBar_;
    HWND address_ = nullptr;
    HWND list_ = nullptr;
    Splitter leftSplitter_;
    Splitter rightSplitter_;
    HWND preview_ = nullptr;
    StatusLine statusLine_;
    FolderTree tree_;
    ScopedFont uiFont_;
    ScopedBrush addressBrush_;
    ScopedImageList toolbarImages_;
    ScopedImageList smallImages_;  // the list view shares them (LVS_SHAREIMAGELISTS): ours to free
    HACCEL accelerators_ = nullptr;
    std::vector<std::pair<std::wstring, int>> iconCache_;  // extension or "<dir>" -> image index

    std::wstring folder_;
    std::vector<ListItem> rows_;
    // Declared after the rows they work on.
    BrowserNavigation navigation_{*this};
    BrowserThumbnails thumbnails_{*this};
    BrowserRenaming renaming_{*this};
    BrowserOpening opening_{*this};
    BrowserMenus menus_{*this};
    BrowserFileOperations fileOps_{*this};
    BrowserBatchTools batch_{*this};

    std::unique_ptr<TaskPool> thumbPool_;
    std::unique_ptr<TaskPool> previewPool_;
    std::unique_ptr<PreviewPane> pane_;
    // The startup timer is started by the first layout; the trimming thread it starts is stopped
    // and joined when the window is destroyed (it checks the flag between folders and files).
    bool startupTimerStarted_ = false;
    std::atomic<bool> trimStop_{false};
    std::thread trimmer_;
    FolderWatcher watcher_;
    WatchDebounce debounce_;

    LayoutBox addressFrame_;  // painted by the main window, placed by the layout
    LayoutBox separatorLine_;
    int treeWidth_ = 230;
    int previewWidth_ = 460;
    bool tickPosted_ = false;
    bool refreshInFlight_ = false;  // a refresh reading is queued or running
    bool refreshAgain_ = false;     // a change arrived while it was: read again when it lands
    uint64_t refreshGeneration_ = 0;  // the navigation and folder the reading was asked for
    std::wstring refreshFolder_;
    bool suppressItemChanged_ = false;
    int rangeAnchor_ = -1;  // thumbnail view: where a Shift selection started
    std::wstring selectAfterViewChange_;
    StatusTexts statusTexts_;  // what the status line shows, kept for reading back
};

// Runs the folder browser on the folder (empty: its default) with the file selected, until it
// closes; returns the process exit code.
int RunBrowser(const std::wstring& folder, const std::wstring& selectPath);
