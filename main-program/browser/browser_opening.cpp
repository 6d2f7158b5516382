/*
 * Carries out what opening a browser row means, by its kind: folders are navigated into, pictures
 * and comic books go to one owned viewer window, torrents to their dialog, and anything else to
 * the shell. viewer_ holds the single viewer; while it shows a comic book, bookArchive_ and
 * bookFolder_ remember the archive and its extraction folder. OnShowFile runs when the viewer
 * closes: it clears that state and shows the closing file's folder with the file selected,
 * pointing back to the archive when the file was a page of the book.
 */
#include "main-program/browser/browser_opening.h"

#include "common/app_identity.h"
#include "main-program/special-viewers/comics/comic_cache.h"
#include "main-program/special-viewers/torrent/torrent_dialog.h"

#include <windows.h>
#include <shellapi.h>

#include "common/companion_launch.h"
#include "common/foreground.h"
#include "common/image_decoder.h"
#include "common/path_text.h"
#include "main-program/browser/browser_window.h"
#include "main-program/browser/folder_reader.h"
#include "main-program/browser/list_items.h"
#include "main-program/viewer/viewer_window.h"

// Only the focused row counts. Folders and other files are ignored here.
void BrowserOpening::OpenFullScreen() {
    int row = window_.FocusedRow();
    if (row >= 0 && row < static_cast<int>(window_.rows_.size())) {
        if (window_.rows_[row].isPicture) OpenViewer(window_.FullPath(row));
        else if (window_.rows_[row].isComic) OpenBook(window_.FullPath(row));
    }
}

void BrowserOpening::EditPicture() {
    // An accelerator arrives without the menu's greying: the row is checked here too.
    const auto& rows = window_.rows_;
    // The picture editor takes the first selected file, while the video editor below takes the
    // focused row.
    int row = window_.FirstSelectedFile();
    if (row >= 0 && row < static_cast<int>(rows.size()) && !rows[row].isFolder && rows[row].isPicture) {
        LaunchCompanion(window_.hwnd_, Companion::PictureEditor, window_.FullPath(row));
    }
}

void BrowserOpening::EditVideo() {
    const auto& rows = window_.rows_;
    int row = window_.FocusedRow();
    if (row >= 0 && row < static_cast<int>(rows.size()) && !rows[row].isFolder && IsVideoFile(rows[row].name)) {
        LaunchCompanion(window_.hwnd_, Companion::VideoEditor, window_.FullPath(row));
    }
}

void BrowserOpening::OpenFocused() {
    int row = window_.FocusedRow();
    if (row < 0 || row >= static_cast<int>(window_.rows_.size())) return;
    // The row is copied, not referenced: Navigate replaces rows_, which would leave a reference
    // dangling.
    const ListItem item = window_.rows_[row];
    std::wstring path = window_.FullPath(row);
    if (item.isFolder) {
        // Only for the parent row is the folder being left kept, so it ends up selected in the
        // parent. Other folders open with their first row selected.
        std::wstring left = item.isParent ? FileNameOf(window_.folder_) : std::wstring();
        window_.Navigate(path, true);
        window_.tree_.SyncTree(window_.folder_);
        if (!left.empty()) window_.SelectName(left);
        SetFocus(window_.list_);
        return;
    }
    if (item.isPicture) {
        OpenViewer(path);
        return;
    }
    if (item.isComic) {
        OpenBook(path);
        return;
    }
    if (item.isTorrent) {
        // As its preview says: Enter opens the torrent's window, with the magnet link.
        ShowTorrentDialog(window_.hwnd_, path);
        SetFocus(window_.list_);
        return;
    }
    // Past the classic length limit the shell is handed the prefixed form, as every file call here.
    const std::wstring target = SystemPath(path);
    SHELLEXECUTEINFOW sei{sizeof(sei)};
    // NO_UI suppresses the shell's error box, so a failed "open" falls through quietly to
    // "openas", which lets the user pick a program.
    sei.fMask = SEE_MASK_FLAG_NO_UI;
    sei.hwnd = window_.hwnd_;
    sei.lpVerb = L"open";
    sei.lpFile = target.c_str();
    sei.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&sei)) {
        sei.lpVerb = L"openas";
        ShellExecuteExW(&sei);
    }
}

void BrowserOpening::OpenBook(const std::wstring& archive) {
    // One viewer at a time: an open viewer is brought forward, and the book is not opened.
    if (Viewer()) {
        SetForegroundWindow(viewer_);
        return;
    }
    ViewerBook book;
    bool ok = false;
    {
        // The wait cursor covers the extraction and is put back whether it succeeds or fails.
        HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        ok = ExtractComicBook(archive, book.folder, book.pages);
        SetCursor(previous);
    }
    if (!ok || book.pages.empty()) {
        MessageBoxW(window_.hwnd_, kComicReadFailedMessage, kProgramName, MB_OK | MB_ICONWARNING);
        return;
    }
    // A page deleted or moved in the viewer leaves the book incomplete: it is extracted again
    // next time.
    book.onPageRemoved = [](const std::wstring& page) { ForgetComicExtraction(page); };
    // The folder is copied before the book is moved into the viewer, since the moved-from book
    // cannot be relied on.
    const std::wstring folder = book.folder;
    viewer_ = OpenViewerWindow(window_.hwnd_, std::move(book));
    // The book is remembered only if a viewer window came up, so OnShowFile redirects only for a
    // real book.
    if (viewer_) {
        bookArchive_ = archive;
        bookFolder_ = folder;
    }
}

void BrowserOpening::OpenViewer(const std::wstring& path) {
    if (Viewer()) {
        SetForegroundWindow(viewer_);
        return;
    }
    viewer_ = OpenViewerWindow(window_.hwnd_, path);
}

void BrowserOpening::OnShowFile(std::wstring path) {
    // The viewer is closing, so its handle is dropped at once.
    viewer_ = nullptr;
    // A book's viewer ends on a page in the extraction cache: the browser goes back to the
    // archive instead, selected in its own folder.
    if (!bookArchive_.empty()) {
        // An empty path, or one under the extraction folder, becomes the archive. For example,
        // with the book in cache\x, closing on cache\x\007.jpg selects the archive itself.
        if (path.empty() || !PathBelow(bookFolder_, path).empty()) path = bookArchive_;
        bookArchive_.clear();
        bookFolder_.clear();
    }
    if (!path.empty()) {
        std::wstring folder = FolderOf(path);
        // A bare drive such as "D:" gets its backslash, since "D:" alone names the drive's current
        // folder, not its root.
        if (folder.size() == 2 && folder[1] == L':') folder += L"\\";
        // The folder is read again only when it is a different one; otherwise just the file is
        // selected.
        if (!EqualsNoCase(folder, window_.folder_)) {
            window_.Navigate(folder, true);
            window_.tree_.SyncTree(window_.folder_);
        }
        window_.SelectName(FileNameOf(path));
    }
    BringToFront();
    SetFocus(window_.list_);
}

void BrowserOpening::BringToFront() { TakeForeground(window_.hwnd_, HWND_TOP); }
