#pragma once
// The batch tools as the browser offers them: renaming several selected files, converting the
// selected pictures and saving the selected GIF as a video, each followed by a reload that keeps
// the selection.
#include <string>
#include <vector>

#include "main-program/browser/list_item.h"

class BrowserWindow;

// The selected paths that name pictures: rows given by index into `rows`, folders and the parent
// row left out, in the order given.
std::vector<std::wstring> PicturePaths(const std::vector<ListItem>& rows, const std::vector<int>& selected,
                                       const std::wstring& folder);

class BrowserBatchTools {
public:
    explicit BrowserBatchTools(BrowserWindow& window) : window_(window) {}

    // F2 with several rows selected: the rename dialog on them; the first new name selected after.
    void RenameSelection();
    // Ctrl+K: the conversion dialog on the selected pictures.
    void ConvertSelection();
    // The selected GIF as an MP4 video, through the save dialog.
    void SaveGifAsVideo();

private:
    // Reloads the folder and selects `name` where the first selected row was.
    void ReloadSelecting(const std::wstring& name);

    BrowserWindow& window_;
};
