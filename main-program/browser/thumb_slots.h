#pragma once
// Which cell of the thumbnail image list belongs to which row. Plain bookkeeping over row indices:
// the browser mirrors every decision into its image list (add a cell, replace a cell).
#include <cstdint>
#include <optional>
#include <vector>

#include "main-program/browser/list_item.h"

class ThumbSlots {
public:
    static constexpr int64_t kFree = -1;
    static constexpr int64_t kReserved = -2;  // folder tile and document cards: shared, never recycled
    // Beyond this many cells (reserved ones included) new thumbnails overwrite old cells.
    static constexpr size_t kRecycleLimit = 600;

    // Forgets every cell (the image list is recreated empty alongside).
    void Reset();

    size_t Size() const { return entries_.size(); }
    int64_t Entry(size_t cell) const { return cell < entries_.size() ? entries_[cell] : kFree; }
    size_t RoundRobin() const { return roundRobin_; }

    // Appends a reserved cell (the caller adds its image) and returns its index.
    int32_t AddReserved();
    int32_t FolderCell() const { return folderCell_; }
    void SetFolderCell(int32_t cell) { folderCell_ = cell; }

    // A row's slot may be shown when it is inside the table and is reserved or names that row.
    bool IsValidFor(int32_t slot, size_t row) const;

    struct Placement {
        int32_t cell = -1;
        bool isNew = false;  // true: add a cell to the image list; false: replace the cell's image
    };
    // Finds the cell for a finished tile of `row`: a new cell below the limit, else the next
    // non-reserved cell round-robin (its previous owner loses it and will ask again). Sets the
    // row's slot. Nothing when every cell is reserved (the tile is dropped).
    std::optional<Placement> PlaceTile(size_t row, std::vector<ListItem>& rows);

    // After a sort or refresh moved rows: cells are handed back to the rows that hold them, in
    // display order; a second row claiming the same cell loses its slot and asks again.
    void RepairAfterSort(std::vector<ListItem>& rows);

private:
    std::vector<int64_t> entries_;
    size_t roundRobin_ = 0;
    int32_t folderCell_ = -1;
};
