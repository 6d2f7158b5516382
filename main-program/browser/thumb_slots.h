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
    // Rows on screen (inclusive range; empty when first > last). Their cells are never taken.
    struct VisibleRows {
        size_t first = 1;
        size_t last = 0;
        bool Contains(size_t row) const { return first <= last && row >= first && row <= last; }
    };
    // Finds the cell for a finished tile of `row`, changing nothing: a new cell below the limit,
    // else the next cell round-robin that is not reserved and not shown for a row on screen.
    // When every such cell is on screen the table grows past the limit instead. Nothing when
    // every cell is reserved (the tile is dropped).
    std::optional<Placement> PlanTile(const std::vector<ListItem>& rows, VisibleRows visible) const;
    // Records the placement once the image list has taken the tile into that cell: the previous
    // owner of a reused cell loses it (and will ask again), the row's slot is set.
    void CommitTile(const Placement& placement, size_t row, std::vector<ListItem>& rows);
    // Plan and commit at once, for callers that mirror nothing.
    std::optional<Placement> PlaceTile(size_t row, std::vector<ListItem>& rows, VisibleRows visible);
    std::optional<Placement> PlaceTile(size_t row, std::vector<ListItem>& rows);  // nothing on screen

    // After a sort or refresh moved rows: cells are handed back to the rows that hold them, in
    // display order; a second row claiming the same cell loses its slot and asks again.
    void RepairAfterSort(std::vector<ListItem>& rows);

private:
    std::vector<int64_t> entries_;
    size_t roundRobin_ = 0;
    int32_t folderCell_ = -1;
};
