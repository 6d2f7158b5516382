#pragma once
// The picture viewer: full screen over one monitor or an ordinary window with toolbar and status
// bar. Steps through the pictures of one folder; decoding happens on its loader thread.
#include <windows.h>
#include <shobjidl.h>
#include <commctrl.h>
#include <wrl/client.h>

#include <string>
#include <vector>

#include "common/gif_animation.h"
#include "common/handles.h"
#include "main-program/app_messages.h"
#include "main-program/viewer/image_cache.h"
#include "main-program/viewer/image_loader.h"
#include "main-program/viewer/image_view.h"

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

class ViewerWindow {
public:
    // standalone: closing ends the message loop; returnPath receives the current path when the
    // user leaves for the browser (standalone only; may be null).
    ViewerWindow(HWND owner, bool standalone, std::wstring* returnPath);
    ~ViewerWindow();
    ViewerWindow(const ViewerWindow&) = delete;
    ViewerWindow& operator=(const ViewerWindow&) = delete;

    // Creates the top-level window for the file; false when it cannot be created.
    bool Create(const std::wstring& path);
    // Shows it: windowed normally (maximised with ViewMax), full screen topmost without activation.
    void Show();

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

private:
    enum class After { Stay, Closed };

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK CanvasProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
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
    void BringBackToFront();
    void LaunchEditor();
    void MarkFullscreen(bool mark);
    // Destroys the window. For an owned viewer this deletes the object: return right after it.
    After Close();

    HWND hwnd_ = nullptr;
    HWND owner_ = nullptr;
    HWND canvas_ = nullptr;
    HWND toolbar_ = nullptr;
    HWND status_ = nullptr;
    ScopedImageList images_;
    bool windowed_ = false;
    bool standalone_ = false;
    bool deleteOnDestroy_ = false;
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

    friend HWND OpenViewerWindow(HWND owner, const std::wstring& path);
};

// Opens an owned viewer for the browser; the viewer frees itself when its window is destroyed.
HWND OpenViewerWindow(HWND owner, const std::wstring& path);
