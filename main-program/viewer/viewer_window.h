#pragma once
// The picture viewer: full screen over one monitor or an ordinary window with toolbar and status
// bar. Steps through the pictures of one folder; decoding happens on its loader thread.
#include <windows.h>
#include <shobjidl.h>
#include <commctrl.h>
#include <wrl/client.h>

#include <functional>
#include <string>
#include <vector>

#include "common/gif_animation.h"
#include "common/handles.h"
#include "common/image_view.h"
#include "common/window_base.h"
#include "main-program/app_messages.h"
#include "main-program/viewer/image_cache.h"
#include "main-program/viewer/image_loader.h"

// The viewer's private messages, and WM_VIEWER_CLOSED that an owned viewer posts to its owner,
// are listed in main-program/app_messages.h.

inline constexpr const wchar_t* kViewerClass = L"ZAVGlimraFullscreen";
inline constexpr const wchar_t* kCanvasClass = L"ZAVGlimraCanvas";

enum ViewerCommand : int {
    kCmdBrowser = 310,
    kCmdZoomIn = 311,
    kCmdZoomOut = 312,
    kCmdEdit = 313,
    kCmdPrint = 314,
    kCmdMove = 315,
    kCmdCopy = 316,
    kCmdDelete = 317,
    kCmdProperties = 318,
};
inline constexpr int kViewerToolbarId = 300;
inline constexpr int kViewerStatusId = 301;
inline constexpr UINT_PTR kCursorTimer = 1;
inline constexpr UINT_PTR kAnimationTimer = 2;

// The pages of a book (a comic's extracted pages): the viewer steps through these instead of the
// folder's pictures, so pages in sub-folders are reachable too.
struct ViewerBook {
    std::wstring folder;               // the book's folder; the pages lie in it or below it
    std::vector<std::wstring> pages;   // full paths, in reading order
    // A page deleted or moved away from the book (the book is no longer whole).
    std::function<void(const std::wstring& page)> onPageRemoved;
};

// One lifetime for every viewer: the object is made by Open on the heap, belongs to its window and
// is deleted when the window is finally destroyed. A pointer to it is good only while Window() is.
class ViewerWindow : public WindowBase {
public:
    // Opens a viewer for the file and shows it: windowed normally (maximised with ViewMax), full
    // screen topmost without activation. owner: the window told with WM_VIEWER_CLOSED when the
    // viewer closes (may be null). standalone: closing ends the message loop; returnPath receives
    // the current path when the user leaves for the browser (standalone only; may be null).
    // Null when the window cannot be created.
    static ViewerWindow* Open(const std::wstring& path, HWND owner, bool standalone = false,
                              std::wstring* returnPath = nullptr);

    // Steps through the book's pages from now on (the current file is one of them).
    void UseBook(ViewerBook book);
    bool ShowsBook() const { return book_; }

    HWND Window() const { return hwnd_; }
    HWND Canvas() const { return canvas_; }
    HWND Toolbar() const { return toolbar_; }
    HWND StatusBar() const { return status_; }
    bool Windowed() const { return windowed_; }
    const std::wstring& CurrentPath() const { return currentPath_; }
    bool ListBuilt() const { return listBuilt_; }
    const std::vector<std::wstring>& List() const { return list_; }
    size_t Index() const { return index_; }
    const ImageCache& Cache() const { return cache_; }
    ImageLoader& Loader() { return loader_; }
    const ImageView& View() const { return view_; }
    const Gif::AnimationPtr& Animation() const { return animation_; }
    size_t AnimationFrame() const { return frame_; }
    bool CursorHidden() const { return cursorHidden_; }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    enum class After { Stay, Closed };

    // The windowed viewer's drawing surface; its messages are the viewer's.
    class CanvasWindow : public WindowBase {
    public:
        explicit CanvasWindow(ViewerWindow& viewer) : viewer_(viewer) {}
        bool Create(HWND parent);

    protected:
        LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

    private:
        ViewerWindow& viewer_;
    };

    ViewerWindow(HWND owner, bool standalone, std::wstring* returnPath);
    ~ViewerWindow() override;
    // Creates the top-level window for the file; false when it cannot be created.
    bool Create(const std::wstring& path);
    void Show();
    LRESULT HandleCanvasMessage(HWND canvas, UINT msg, WPARAM wParam, LPARAM lParam);

    void OnCreate();
    void OnDestroy();
    void CreateToolbar();
    void Layout();
    void RefreshStatus();
    void RefreshZoomStatus();
    void UpdateTitle();
    HWND DrawingWindow() const { return windowed_ ? canvas_ : hwnd_; }
    POINT DrawingCentre() const;

    After OnKey(WPARAM key);
    After OnCommand(int id);
    bool OnMouse(UINT msg, WPARAM wParam, LPARAM lParam);  // true when handled
    After OnWheel(WPARAM wParam, LPARAM lParam);
    void ShowCursorAgain();

    void BuildList();
    void ShowCurrent();
    void ShowIndex(size_t index);
    After Step(int delta);
    void RequestDecode(const std::wstring& path, bool preload);
    void PreloadNeighbours();
    void OnDecoded(DecodeResult& result);
    void StopAnimation();
    void NextAnimationFrame();
    void RedecodeIfRefused();
    After DeleteCurrent();
    // After the current file left its folder (deleted or moved away): show the named one next,
    // or close when the folder holds no picture any more.
    After AfterRemoval(const std::wstring& removed, const std::wstring& next);
    // Asks for a folder and moves or copies the current file there.
    After MoveOrCopyCurrent(bool move);
    void BringBackToFront();
    void LaunchEditor();
    void MarkFullscreen(bool mark);
    // Destroys the window, which deletes the object: return right after it.
    After Close();

    HWND owner_ = nullptr;
    CanvasWindow canvasWindow_{*this};
    HWND canvas_ = nullptr;
    HWND toolbar_ = nullptr;
    HWND status_ = nullptr;
    ScopedImageList images_;
    bool windowed_ = false;
    bool standalone_ = false;
    std::wstring* returnPath_ = nullptr;
    std::wstring lastZoomText_;

    ImageView view_;
    ImageLoader loader_;
    uint64_t requestCounter_ = 0;

    std::wstring folder_;
    std::wstring currentPath_;
    std::vector<std::wstring> list_;
    size_t index_ = 0;
    bool listBuilt_ = false;
    bool book_ = false;                          // list_ holds a book's pages, relative to folder_
    std::vector<std::wstring> bookPages_;        // what is left of the book, relative to folder_
    std::function<void(const std::wstring&)> onPageRemoved_;

    Gif::AnimationPtr animation_;
    size_t frame_ = 0;
    ImageCache cache_;

    Microsoft::WRL::ComPtr<ITaskbarList2> taskbar_;
    bool taskbarReady_ = false;
    bool markedFullscreen_ = false;
    bool firstPaintDone_ = false;
    bool dragging_ = false;
    POINT dragFrom_{};
    bool cursorHidden_ = false;
    int monitorWidth_ = 0;
    int monitorHeight_ = 0;
    bool placementSaved_ = false;  // windowed: a saved normal rectangle to restore in Show
    RECT savedNormal_{};           // in work-area coordinates, as GetWindowPlacement gives it
    std::wstring redecodedPath_;   // the picture already decoded again into the device's limit
};

// Opens a viewer owned by the window (ViewerWindow::Open with an owner); its window, or null.
HWND OpenViewerWindow(HWND owner, const std::wstring& path);
// The same on a book's first page, stepping through its pages.
HWND OpenViewerWindow(HWND owner, ViewerBook book);
