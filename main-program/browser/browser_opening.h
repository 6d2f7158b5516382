#pragma once
// Opening rows of the browser: folders are entered, pictures go to the owned viewer (one at a
// time), other files to the program the system has for them, and pictures and videos to the
// companion editors. When the viewer closes, the browser shows the file it closed on.
#include <windows.h>

#include <string>

class BrowserWindow;

class BrowserOpening {
public:
    explicit BrowserOpening(BrowserWindow& window) : window_(window) {}

    // Enter or a double click on the focused row.
    void OpenFocused();
    // "Во весь экран": the focused picture in the viewer.
    void OpenFullScreen();
    // The first selected picture in the picture editor, the focused video in the video editor.
    void EditPicture();
    void EditVideo();
    // The viewer closed on the file (empty: on none): its folder is shown with the file selected.
    void OnShowFile(std::wstring path);
    void BringToFront();

    // The viewer this window opened, while it is open.
    HWND Viewer() const { return IsWindow(viewer_) ? viewer_ : nullptr; }

private:
    void OpenViewer(const std::wstring& path);
    // A comic book: its pages extracted (wait cursor), then a viewer on the first one; the
    // failure message when there are none.
    void OpenBook(const std::wstring& archive);

    BrowserWindow& window_;
    HWND viewer_ = nullptr;
    // The book the viewer shows, while it shows one: its archive and extraction folder.
    std::wstring bookArchive_;
    std::wstring bookFolder_;
};
