/*
 * Keeps a table from image-list cells to the row that owns each, with kReserved for shared cells
 * and kFree for unowned ones. PlanTile picks a cell without changing anything, so the caller can
 * add or replace the image first. CommitTile then records it, takes the slot from the previous
 * owner and advances the round-robin cursor; PlaceTile does both steps at once. RepairAfterSort
 * rebuilds ownership from the rows' own slot fields after rows have moved.
 */
#include "main-program/browser/thumb_slots.h"

void ThumbSlots::Reset() {
    entries_.clear();
    roundRobin_ = 0;
    folderCell_ = -1;
}

int32_t ThumbSlots::AddReserved() {
    entries_.push_back(kReserved);
    return static_cast<int32_t>(entries_.size() - 1);
}

bool ThumbSlots::IsValidFor(int32_t slot, size_t row) const {
    if (slot < 0 || static_cast<size_t>(slot) >= entries_.size()) return false;
    const int64_t entry = entries_[static_cast<size_t>(slot)];
    // A reserved cell is valid for any row because its image is shared; any other cell must name
    // exactly this row, so a recycled cell stops showing for its old row.
    return entry == kReserved || entry == static_cast<int64_t>(row);
}

std::optional<ThumbSlots::Placement> ThumbSlots::PlanTile(const std::vector<ListItem>& rows,
                                                          VisibleRows visible) const {
    Placement placement;
    // Below the limit the cell is the one just past the table's end; e.g. with 10 entries the
    // placement is cell 10, new.
    if (entries_.size() < kRecycleLimit) {
        placement.cell = static_cast<int32_t>(entries_.size());
        placement.isNew = true;
        return placement;
    }
    const size_t n = entries_.size();
    bool anyUnreserved = false;
    // Visits every cell once, starting at the cursor and wrapping; e.g. with n 600 and cursor 598
    // it tries 598, 599, 0, 1 and so on.
    for (size_t tries = 0; tries < n; ++tries) {
        const size_t cell = (roundRobin_ + tries) % n;
        const int64_t owner = entries_[cell];
        if (owner == kReserved) continue;
        anyUnreserved = true;
        // A row on screen that still shows this cell keeps it: taking it would make that row
        // ask again at once, and its new tile would take another visible row's cell, for ever.
        const bool shown = owner >= 0 && static_cast<uint64_t>(owner) < rows.size() &&
                           visible.Contains(static_cast<size_t>(owner)) &&
                           rows[static_cast<size_t>(owner)].thumbSlot == static_cast<int32_t>(cell);
        if (shown) continue;
        placement.cell = static_cast<int32_t>(cell);
        return placement;
    }
    // Every cell reserved means there is no cell to give; if some were unreserved but all of them
    // are on screen, the search falls through to growing the table.
    if (!anyUnreserved) return std::nullopt;
    placement.cell = static_cast<int32_t>(n);  // more rows on screen than cells: grow
    placement.isNew = true;
    return placement;
}

void ThumbSlots::CommitTile(const Placement& placement, size_t row, std::vector<ListItem>& rows) {
    if (placement.cell < 0) return;
    const size_t cell = static_cast<size_t>(placement.cell);
    if (placement.isNew) {
        if (cell != entries_.size()) return;  // planned against another table
        entries_.push_back(static_cast<int64_t>(row));
    } else {
        // A replaced cell must still exist and must not be reserved, otherwise the commit does
        // nothing.
        if (cell >= entries_.size() || entries_[cell] == kReserved) return;
        const int64_t owner = entries_[cell];
        // The old owner loses the cell only if its slot still points at it; its requested flag is
        // cleared so that it asks for a new tile.
        if (owner >= 0 && static_cast<uint64_t>(owner) < rows.size() &&
            rows[static_cast<size_t>(owner)].thumbSlot == placement.cell) {
            rows[static_cast<size_t>(owner)].thumbSlot = -1;
            rows[static_cast<size_t>(owner)].thumbRequested = false;
        }
        entries_[cell] = static_cast<int64_t>(row);
        // The next search starts just after the cell taken now, so cells are reused oldest first.
        roundRobin_ = (cell + 1) % entries_.size();
    }
    // The row's slot is set last, so a row that was also the cell's old owner ends up holding the
    // cell.
    if (row < rows.size()) rows[row].thumbSlot = placement.cell;
}

std::optional<ThumbSlots::Placement> ThumbSlots::PlaceTile(size_t row, std::vector<ListItem>& rows,
                                                           VisibleRows visible) {
    std::optional<Placement> placement = PlanTile(rows, visible);
    if (placement) CommitTile(*placement, row, rows);
    return placement;
}

void ThumbSlots::RepairAfterSort(std::vector<ListItem>& rows) {
    // Every unreserved cell is freed first, then rows claim cells in display order; e.g. if rows 3
    // and 7 both hold cell 5, row 3 keeps it and row 7 loses its slot.
    for (int64_t& entry : entries_) {
        if (entry != kReserved) entry = kFree;
    }
    for (size_t row = 0; row < rows.size(); ++row) {
        ListItem& item = rows[row];
        // A slot outside the table is skipped and left unchanged on the row.
        if (item.thumbSlot < 0 || static_cast<size_t>(item.thumbSlot) >= entries_.size()) continue;
        int64_t& entry = entries_[static_cast<size_t>(item.thumbSlot)];
        if (entry == kReserved) continue;
        if (entry == kFree) {
            entry = static_cast<int64_t>(row);
        } else {
            item.thumbSlot = -1;
            item.thumbRequested = false;
        }
    }
}

std::optional<ThumbSlots::Placement> ThumbSlots::PlaceTile(size_t row, std::vector<ListItem>& rows) {
    return PlaceTile(row, rows, VisibleRows{});
}
