#pragma once
// The browser's thumbnail view and information column: tiles made on the thumbnail pool and kept
// in the on-disk cache, the image list's cells (tiles, the folder tile, document cards) and the
// background jobs that read the pictures' properties.
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/handles.h"
#include "main-program/browser/list_item.h"
#include "main-program/browser/thumb_cache.h"
#include "main-program/browser/thumb_slots.h"

class BrowserWindow;

// What an information job hands back to the window (owned by the window once posted).
struct InfoResult {
    uint64_t generation = 0;
    int row = -1;
    std::wstring name;
    std::wstring text;
    uint32_t width = 0;
    uint32_t height = 0;
};

// A finished thumbnail tile for a row (owned by the window once posted, with its bitmap).
struct ThumbResult {
    uint64_t generation = 0;
    int row = -1;
    std::wstring name;
    ScopedBitmap bitmap;       // none: the row shows its document card
    int size = 0;              // the tile size it was made for
    uint64_t epoch = 0;        // the thumbnail reset it was asked after
};

class BrowserThumbnails {
public:
    explicit BrowserThumbnails(BrowserWindow& window) : window_(window) {}

    // Forgets every tile and cell (view change, tile size change, cache clearing); in thumbnail
    // view a fresh image list of the current tile size is given to the list.
    void Reset();
    // The image list cell the row shows in thumbnail view, asking for its tile when it has none.
    int ImageFor(int row);
    void OnThumbReady(ThumbResult& result);
    // Empties the on-disk cache and the tiles shown, and says so.
    void ClearCache();

    // The information column: a row painted without its text waits; the rows near the screen
    // among those waiting are asked for at the next tick.
    void WaitForInfo(int row) { waitingInfo_.push_back(row); }
    void ForgetWaitingInfo() { waitingInfo_.clear(); }
    size_t WaitingInfoCount() const { return waitingInfo_.size(); }
    void RequestVisibleInfo();
    void RequestInfo(int row);
    void OnInfoReady(InfoResult& result);

    ThumbSlots& Slots() { return slots_; }
    const ThumbSlots& Slots() const { return slots_; }
    ThumbCache& Cache() { return cache_; }
    const ThumbCache& Cache() const { return cache_; }
    // Thumbnail jobs queued since the window opened (each row asks once until its tile arrives).
    size_t JobsQueued() const { return jobsQueued_; }

private:
    int FolderTileCell();
    int DocumentCardCell(const ListItem& row);
    void RequestThumb(int row);
    ThumbSlots::VisibleRows VisibleThumbRows() const;
    bool AddThumbCell(HBITMAP bitmap);

    BrowserWindow& window_;
    ScopedImageList images_;
    ThumbCache cache_;
    ThumbSlots slots_;
    std::vector<std::pair<std::wstring, int>> cardCells_;  // lower-case extension -> reserved cell
    // Moves on at every reset: results and queued jobs of an older epoch belong to an image list
    // that is gone.
    std::shared_ptr<std::atomic<uint64_t>> epoch_ = std::make_shared<std::atomic<uint64_t>>(0);
    size_t jobsQueued_ = 0;
    std::vector<int> waitingInfo_;
};
