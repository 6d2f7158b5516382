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
    return entry == kReserved || entry == static_cast<int64_t>(row);
}

std::optional<ThumbSlots::Placement> ThumbSlots::PlaceTile(size_t row, std::vector<ListItem>& rows) {
    Placement placement;
    if (entries_.size() >= kRecycleLimit) {
        const size_t n = entries_.size();
        bool found = false;
        for (size_t tries = 0; tries < n; ++tries) {
            const size_t cell = roundRobin_ % n;
            roundRobin_ = (cell + 1) % n;
            if (entries_[cell] != kReserved) {
                placement.cell = static_cast<int32_t>(cell);
                found = true;
                break;
            }
        }
        if (!found) return std::nullopt;
        const int64_t owner = entries_[static_cast<size_t>(placement.cell)];
        if (owner >= 0 && static_cast<uint64_t>(owner) < rows.size() &&
            rows[static_cast<size_t>(owner)].thumbSlot == placement.cell) {
            rows[static_cast<size_t>(owner)].thumbSlot = -1;
            rows[static_cast<size_t>(owner)].thumbRequested = false;
        }
        entries_[static_cast<size_t>(placement.cell)] = static_cast<int64_t>(row);
    } else {
        entries_.push_back(static_cast<int64_t>(row));
        placement.cell = static_cast<int32_t>(entries_.size() - 1);
        placement.isNew = true;
    }
    if (row < rows.size()) rows[row].thumbSlot = placement.cell;
    return placement;
}

void ThumbSlots::RepairAfterSort(std::vector<ListItem>& rows) {
    for (int64_t& entry : entries_) {
        if (entry != kReserved) entry = kFree;
    }
    for (size_t row = 0; row < rows.size(); ++row) {
        ListItem& item = rows[row];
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
