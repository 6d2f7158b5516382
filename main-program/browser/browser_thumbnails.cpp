// The browser's thumbnail view (tiles from the thumbnail pool and the on-disk cache, reserved
// cells for folders and document cards) and the information column's background jobs.
// Run on the interface thread; the jobs' results come back through the window's messages.
#include "main-program/browser/browser_thumbnails.h"

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <optional>

#include "common/app_identity.h"
#include "common/image_decoder.h"
#include "common/posted_payload.h"
#include "common/settings.h"
#include "common/text_format.h"
#include "main-program/browser/browser_window.h"
#include "main-program/browser/folder_reader.h"
#include "main-program/browser/item_info.h"
#include "main-program/browser/item_sort.h"
#include "main-program/browser/list_items.h"
#include "main-program/browser/refresh_merge.h"
#include "main-program/browser/thumb_tile.h"

// ---------------------------------------------------------------------------------------------
// Thumbnails

namespace {

// The cell size of the thumbnail image list.
int CellSize(HIMAGELIST images) {
    int cx = 0, cy = 0;
    if (!images || !ImageList_GetIconSize(images, &cx, &cy) || cx != cy) return 0;
    return cx;
}

}  // namespace

void BrowserThumbnails::Reset() {
    // Queued jobs and results still on their way were made for the image list that goes now.
    epoch_->fetch_add(1, std::memory_order_acq_rel);
    slots_.Reset();
    cardCells_.clear();
    for (ListItem& row : window_.rows_) {
        row.thumbSlot = -1;
        row.thumbRequested = false;
    }
    if (images_) {
        ListView_SetImageList(window_.list_, nullptr, LVSIL_NORMAL);
        images_.reset();
    }
    if (GetSettings().View() != ViewMode::Thumbnails) return;  // other views hold no tiles at all
    int size = GetSettings().ThumbSize;
    images_.reset(ImageList_Create(size, size, ILC_COLOR32, 0, 64));
    ListView_SetImageList(window_.list_, images_.get(), LVSIL_NORMAL);
}

bool BrowserThumbnails::AddThumbCell(HBITMAP bitmap) {
    // The image list and the slot table must stay cell for cell alike: a bitmap of another
    // width would add several cells (or none) and shift every later tile onto other rows. So
    // the tile is checked first, the add's answer is checked, and only then the caller records it.
    const int expected = static_cast<int>(slots_.Size());
    const int size = CellSize(images_.get());
    BITMAP info{};
    if (!bitmap || size <= 0 || !GetObjectW(bitmap, sizeof info, &info) || info.bmWidth != size ||
        (info.bmHeight < 0 ? -info.bmHeight : info.bmHeight) != size) {
        return false;
    }
    auto trim = [&] {
        for (int count = ImageList_GetImageCount(images_.get()); count > expected; --count) {
            ImageList_Remove(images_.get(), count - 1);
        }
    };
    trim();
    if (ImageList_GetImageCount(images_.get()) != expected) return false;
    const int added = ImageList_Add(images_.get(), bitmap, nullptr);
    if (added != expected || ImageList_GetImageCount(images_.get()) != expected + 1) {
        trim();
        return false;
    }
    return true;
}

int BrowserThumbnails::FolderTileCell() {
    if (slots_.FolderCell() >= 0 || !images_) return slots_.FolderCell();
    ScopedBitmap tile = TileToBitmap(MakeFolderTile(GetSettings().ThumbSize));
    if (!tile || !AddThumbCell(tile.get())) return -1;
    slots_.SetFolderCell(slots_.AddReserved());
    return slots_.FolderCell();
}

int BrowserThumbnails::DocumentCardCell(const ListItem& row) {
    std::wstring extension = LowerName(FileExtension(row.name));
    for (const auto& [key, cell] : cardCells_) {
        if (key == extension) return cell;
    }
    if (!images_) return -1;
    ScopedBitmap tile = TileToBitmap(MakeDocumentCard(GetSettings().ThumbSize, extension));
    if (!tile || !AddThumbCell(tile.get())) return -1;
    int cell = slots_.AddReserved();
    cardCells_.emplace_back(extension, cell);
    return cell;
}

int BrowserThumbnails::ImageFor(int index) {
    ListItem& row = window_.rows_[index];
    if (row.isFolder) return FolderTileCell();
    bool wantsThumb = row.isPicture || row.isComic || row.isDrawing || (row.isVideo && GetSettings().VideoThumbnails);
    if (!wantsThumb) return DocumentCardCell(row);
    if (slots_.IsValidFor(row.thumbSlot, static_cast<size_t>(index))) return row.thumbSlot;
    if (row.thumbSlot >= 0) {
        // The cell went to another row: ask again. A row without a cell that already asked
        // waits for its answer instead of queuing one more job at every repaint.
        row.thumbSlot = -1;
        row.thumbRequested = false;
    }
    RequestThumb(index);
    return I_IMAGENONE;
}

void BrowserThumbnails::RequestThumb(int index) {
    if (index < 0 || index >= static_cast<int>(window_.rows_.size()) || window_.rows_[index].thumbRequested) return;
    ListItem& row = window_.rows_[index];
    row.thumbRequested = true;
    ++jobsQueued_;
    ThumbJobInput job;
    job.path = window_.FullPath(index);
    job.filePath = SystemPath(job.path);  // past 260 characters too
    job.size = GetSettings().ThumbSize;
    job.stamp = ThumbStamp(row.modified, row.isVideo && !row.isPicture);
    job.fileSize = row.size;
    job.isVideo = row.isVideo && !row.isPicture;
    job.isComic = row.isComic;
    // Drawing previews arrive with their own producer; until then those rows get their document
    // card through an empty result.
    bool producible = row.isPicture || job.isVideo || job.isComic;
    HWND window = window_.hwnd_;
    std::wstring name = row.name;
    ThumbCache* cache = &cache_;
    std::shared_ptr<std::atomic<uint64_t>> epochNow = epoch_;
    const uint64_t epoch = epochNow->load(std::memory_order_acquire);
    window_.thumbPool_->Enqueue(
        window_.thumbPool_->Generation(),
        [window, index, name, job, producible, cache, epochNow, epoch](uint64_t generation) {
            // Reset since it was queued: nobody would take the tile.
            if (epochNow->load(std::memory_order_acquire) != epoch) return;
            auto result = std::make_unique<ThumbResult>();
            result->generation = generation;
            result->row = index;
            result->name = name;
            result->size = job.size;
            result->epoch = epoch;
            TilePixels tile;
            if (producible && MakeThumbnailTile(job, cache, tile)) result->bitmap = TileToBitmap(tile);
            PostOwned(window, WM_BROWSER_THUMB_READY, std::move(result));  // with its bitmap
        },
        TaskPosition::Back);
}

ThumbSlots::VisibleRows BrowserThumbnails::VisibleThumbRows() const {
    // Icon view lays the rows out in display order, left to right and top to bottom, so the rows
    // on screen are one run of indices: found by their rectangles, without walking every row.
    ThumbSlots::VisibleRows visible;
    const int count = static_cast<int>(window_.rows_.size());
    RECT client{};
    if (count == 0 || !GetClientRect(window_.list_, &client)) return visible;
    auto below = [&](int i) {  // the row starts below the client area's bottom
        RECT r{};
        r.left = LVIR_BOUNDS;
        return SendMessageW(window_.list_, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)) &&
               r.top >= client.bottom;
    };
    auto above = [&](int i) {  // the row ends above the client area's top
        RECT r{};
        r.left = LVIR_BOUNDS;
        return SendMessageW(window_.list_, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)) &&
               r.bottom <= client.top;
    };
    int lo = 0, hi = count;  // first row not above the top
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (above(mid)) lo = mid + 1; else hi = mid;
    }
    const int first = lo;
    lo = first;
    hi = count;  // first row below the bottom
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (below(mid)) hi = mid; else lo = mid + 1;
    }
    if (lo <= first) return visible;
    visible.first = static_cast<size_t>(first);
    visible.last = static_cast<size_t>(lo - 1);
    return visible;
}

void BrowserThumbnails::OnThumbReady(ThumbResult& result) {
    // Made before a reset (view change, clearing, another tile size) or for another tile size:
    // its row asks again for the image list that is there now.
    if (result.generation != window_.thumbPool_->Generation() || !images_) return;
    if (result.epoch != epoch_->load(std::memory_order_acquire)) return;
    if (result.size != GetSettings().ThumbSize || result.size != CellSize(images_.get())) return;
    int index = FindRowForResult(window_.rows_, result.row, result.name);
    if (index < 0) return;
    ListItem& row = window_.rows_[index];
    bool placed = false;
    if (result.bitmap) {
        if (std::optional<ThumbSlots::Placement> place = slots_.PlanTile(window_.rows_, VisibleThumbRows())) {
            bool taken = place->isNew ? AddThumbCell(result.bitmap.get())
                                      : ImageList_Replace(images_.get(), place->cell, result.bitmap.get(), nullptr) != FALSE;
            if (taken) {
                slots_.CommitTile(*place, static_cast<size_t>(index), window_.rows_);
                placed = true;
            }
        }
    }
    // No tile, or one the image list would not take: the row shows its document card, so that
    // a failed thumbnail still shows a type tile and is not asked for again and again.
    if (!placed) row.thumbSlot = DocumentCardCell(row);
    ListView_RedrawItems(window_.list_, index, index);
}

void BrowserThumbnails::ClearCache() {
    cache_.Clear();
    Reset();
    window_.RepaintAllRows();
    MessageBoxW(window_.hwnd_, L"Кэш миниатюр очищен.", kProgramName, MB_OK | MB_ICONINFORMATION);
}

// ---------------------------------------------------------------------------------------------
// Information column

void BrowserThumbnails::RequestVisibleInfo() {
    // Only rows near what is on screen: the others ask again when they are painted.
    std::vector<int> waiting;
    waiting.swap(waitingInfo_);
    int top = ListView_GetTopIndex(window_.list_);
    int per = ListView_GetCountPerPage(window_.list_);
    int last = top + (per < 2 ? 3 : per + 2);
    for (int row : waiting) {
        if (row >= 0 && row < static_cast<int>(window_.rows_.size()) && row >= top - 2 && row <= last) RequestInfo(row);
    }
}

void BrowserThumbnails::RequestInfo(int row) {
    if (row < 0 || row >= static_cast<int>(window_.rows_.size()) || window_.rows_[row].infoRequested) return;
    window_.rows_[row].infoRequested = true;
    uint64_t generation = window_.thumbPool_->Generation();
    HWND window = window_.hwnd_;
    std::wstring path = SystemPath(window_.FullPath(row));  // past 260 characters too
    std::wstring name = window_.rows_[row].name;
    window_.thumbPool_->Enqueue(
        generation,
        [window, row, path, name](uint64_t g) {
            PictureInfo picture = ReadPictureInfo(path);
            auto result = std::make_unique<InfoResult>();
            result->generation = g;
            result->row = row;
            result->name = name;
            result->text = picture.text;
            result->width = picture.width;
            result->height = picture.height;
            PostOwned(window, WM_BROWSER_INFO_READY, std::move(result));
        },
        TaskPosition::Back);
}

void BrowserThumbnails::OnInfoReady(InfoResult& result) {
    if (result.generation != window_.thumbPool_->Generation()) return;
    int row = FindRowForResult(window_.rows_, result.row, result.name);
    if (row < 0) return;
    window_.rows_[row].infoText = result.text;
    window_.rows_[row].width = result.width;
    window_.rows_[row].height = result.height;
    ListView_RedrawItems(window_.list_, row, row);
    if (GetSettings().SortColumn == kColumnInfo) SetTimer(window_.hwnd_, kResortTimer, 250, nullptr);
}
