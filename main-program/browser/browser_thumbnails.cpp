// The browser's thumbnail view (tiles from the thumbnail pool and the on-disk cache, reserved
// cells for folders and document cards) and the information column's background jobs.
#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "common/image_decoder.h"
#include "common/settings.h"
#include "common/text_format.h"
#include "main-program/browser/browser_window.h"
#include "main-program/browser/item_info.h"
#include "main-program/browser/item_sort.h"
#include "main-program/browser/list_items.h"
#include "main-program/browser/refresh_merge.h"
#include "main-program/browser/thumb_tile.h"
#include "main-program/viewer/viewer_text.h"

// ---------------------------------------------------------------------------------------------
// Thumbnails

void BrowserWindow::ResetThumbnails() {
    slots_.Reset();
    cardCells_.clear();
    for (ListItem& row : rows_) {
        row.thumbSlot = -1;
        row.thumbRequested = false;
    }
    if (thumbImages_) {
        ListView_SetImageList(list_, nullptr, LVSIL_NORMAL);
        ImageList_Destroy(thumbImages_);
        thumbImages_ = nullptr;
    }
    if (GetSettings().ViewMode != 2) return;
    int size = GetSettings().ThumbSize;
    thumbImages_ = ImageList_Create(size, size, ILC_COLOR32, 0, 64);
    ListView_SetImageList(list_, thumbImages_, LVSIL_NORMAL);
}

int BrowserWindow::FolderTileCell() {
    if (slots_.FolderCell() >= 0 || !thumbImages_) return slots_.FolderCell();
    TileBitmap tile = TileToBitmap(MakeFolderTile(GetSettings().ThumbSize));
    if (!tile || ImageList_Add(thumbImages_, tile.get(), nullptr) < 0) return -1;
    slots_.SetFolderCell(slots_.AddReserved());
    return slots_.FolderCell();
}

int BrowserWindow::DocumentCardCell(const ListItem& row) {
    std::wstring extension = LowerName(FileExtension(row.name));
    for (const auto& [key, cell] : cardCells_) {
        if (key == extension) return cell;
    }
    if (!thumbImages_) return -1;
    TileBitmap tile = TileToBitmap(MakeDocumentCard(GetSettings().ThumbSize, extension));
    if (!tile || ImageList_Add(thumbImages_, tile.get(), nullptr) < 0) return -1;
    int cell = slots_.AddReserved();
    cardCells_.emplace_back(extension, cell);
    return cell;
}

int BrowserWindow::ThumbImageFor(int index) {
    ListItem& row = rows_[index];
    if (row.isFolder) return FolderTileCell();
    bool wantsThumb = row.isPicture || row.isComic || row.isDrawing || (row.isVideo && GetSettings().VideoThumbnails);
    if (!wantsThumb) return DocumentCardCell(row);
    if (slots_.IsValidFor(row.thumbSlot, static_cast<size_t>(index))) return row.thumbSlot;
    row.thumbSlot = -1;
    row.thumbRequested = false;
    RequestThumb(index);
    return I_IMAGENONE;
}

void BrowserWindow::RequestThumb(int index) {
    if (index < 0 || index >= static_cast<int>(rows_.size()) || rows_[index].thumbRequested) return;
    ListItem& row = rows_[index];
    row.thumbRequested = true;
    ThumbJobInput job;
    job.path = FullPath(index);
    job.size = GetSettings().ThumbSize;
    job.stamp = ThumbStamp(row.modified, row.isVideo && !row.isPicture);
    job.fileSize = row.size;
    job.isVideo = row.isVideo && !row.isPicture;
    // Comic pages and drawing previews arrive with their own producers; until then those rows
    // get their document card through an empty result.
    bool producible = row.isPicture || job.isVideo;
    HWND window = hwnd_;
    std::wstring name = row.name;
    ThumbCache* cache = &thumbCache_;
    thumbPool_->Enqueue(
        thumbPool_->Generation(),
        [window, index, name, job, producible, cache](uint64_t generation) {
            auto result = std::make_unique<ThumbResult>();
            result->generation = generation;
            result->row = index;
            result->name = name;
            TilePixels tile;
            if (producible && MakeThumbnailTile(job, cache, tile)) result->bitmap = TileToBitmap(tile).release();
            if (PostMessageW(window, WM_BROWSER_THUMB_READY, 0, reinterpret_cast<LPARAM>(result.get()))) {
                result.release();  // the window owns it and its bitmap now
            } else if (result->bitmap) {
                DeleteObject(result->bitmap);
            }
        },
        TaskPosition::Back);
}

void BrowserWindow::OnThumbReady(ThumbResult& result) {
    if (result.generation != thumbPool_->Generation() || !thumbImages_) return;
    int index = FindRowForResult(rows_, result.row, result.name);
    if (index < 0) return;
    ListItem& row = rows_[index];
    if (!result.bitmap) {
        row.thumbSlot = DocumentCardCell(row);
    } else if (std::optional<ThumbSlots::Placement> place = slots_.PlaceTile(static_cast<size_t>(index), rows_)) {
        if (place->isNew) {
            ImageList_Add(thumbImages_, result.bitmap, nullptr);
        } else {
            ImageList_Replace(thumbImages_, place->cell, result.bitmap, nullptr);
        }
    }
    ListView_RedrawItems(list_, index, index);
}

void BrowserWindow::ClearThumbnailCache() {
    thumbCache_.Clear();
    ResetThumbnails();
    RepaintAllRows();
    MessageBoxW(hwnd_, L"Кэш миниатюр очищен.", kProgramName, MB_OK | MB_ICONINFORMATION);
}

// ---------------------------------------------------------------------------------------------
// Information column

void BrowserWindow::RequestVisibleInfo() {
    // Only rows near what is on screen: the others ask again when they are painted.
    std::vector<int> waiting;
    waiting.swap(waitingInfo_);
    int top = ListView_GetTopIndex(list_);
    int per = ListView_GetCountPerPage(list_);
    int last = top + (per < 2 ? 3 : per + 2);
    for (int row : waiting) {
        if (row >= 0 && row < static_cast<int>(rows_.size()) && row >= top - 2 && row <= last) RequestInfo(row);
    }
}

void BrowserWindow::RequestInfo(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size()) || rows_[row].infoRequested) return;
    rows_[row].infoRequested = true;
    uint64_t generation = thumbPool_->Generation();
    HWND window = hwnd_;
    std::wstring path = FullPath(row);
    std::wstring name = rows_[row].name;
    thumbPool_->Enqueue(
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
            if (PostMessageW(window, WM_BROWSER_INFO_READY, 0, reinterpret_cast<LPARAM>(result.get()))) {
                result.release();  // the window owns it now
            }
        },
        TaskPosition::Back);
}

void BrowserWindow::OnInfoReady(InfoResult& result) {
    if (result.generation != thumbPool_->Generation()) return;
    int row = FindRowForResult(rows_, result.row, result.name);
    if (row < 0) return;
    rows_[row].infoText = result.text;
    rows_[row].width = result.width;
    rows_[row].height = result.height;
    ListView_RedrawItems(list_, row, row);
    if (GetSettings().SortColumn == kColumnInfo) SetTimer(hwnd_, kResortTimer, 250, nullptr);
}
