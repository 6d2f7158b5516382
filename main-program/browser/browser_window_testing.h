#pragma once
// What tests read of a browser window beyond its controls: the rows, the thumbnail slots and
// cache, the preview pane, the history, the status texts, the pane widths and the refresh in
// flight. Program code goes through BrowserWindow's own interface and does not include this.
#include <cstddef>
#include <string>
#include <vector>

#include "main-program/browser/browser_window.h"

class BrowserWindowTesting {
public:
    explicit BrowserWindowTesting(const BrowserWindow& window) : window_(window) {}

    const std::vector<ListItem>& Rows() const { return window_.rows_; }
    const ThumbSlots& Slots() const { return window_.thumbnails_.Slots(); }
    const ThumbCache& Cache() const { return window_.thumbnails_.Cache(); }
    const PreviewPane* Pane() const { return window_.pane_.get(); }
    // Thumbnail jobs queued since the window opened (each row asks once until its tile arrives).
    size_t ThumbJobsQueued() const { return window_.thumbnails_.JobsQueued(); }
    const std::vector<std::wstring>& History() const { return window_.navigation_.History().Entries(); }
    size_t HistoryIndex() const { return window_.navigation_.History().Index(); }
    const std::wstring& SummaryText() const { return window_.statusTexts_.summary; }
    const std::wstring& DescriptionText() const { return window_.statusTexts_.description; }
    const std::wstring& FocusedNameText() const { return window_.statusTexts_.focusedName; }
    int TreeWidth() const { return window_.treeWidth_; }
    int PreviewWidth() const { return window_.previewWidth_; }
    // A refresh reading is queued or running.
    bool RefreshInFlight() const { return window_.refreshInFlight_; }
    // The drop targets of the list and the tree, to drive a drop through them.
    IDropTarget* ListDropTarget() const { return window_.fileOps_.ListDropTarget(); }
    IDropTarget* TreeDropTarget() const { return window_.fileOps_.TreeDropTarget(); }
    // The comic cache trimming, started by the startup timer (4 s after the first layout).
    bool CacheTrimmingStarted() const { return window_.trimmer_.joinable(); }
    // The tree's node of a folder inserted so far; null when none.
    HTREEITEM TreeNode(const std::wstring& path) const { return window_.tree_.FindNode(path); }

private:
    const BrowserWindow& window_;
};
