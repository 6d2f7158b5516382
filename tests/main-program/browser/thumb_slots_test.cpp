// The thumbnail slot table on plain rows: cells handed out up to the recycling limit, round-robin
// reuse beyond it (skipping the shared reserved tiles), and the repair after the rows were sorted.
#include <gtest/gtest.h>

#include <vector>

#include "main-program/browser/thumb_slots.h"

namespace {

std::vector<ListItem> Rows(size_t count) {
    std::vector<ListItem> rows(count);
    for (size_t i = 0; i < count; ++i) rows[i].name = L"p" + std::to_wstring(i) + L".jpg";
    return rows;
}

TEST(ThumbSlotsTest, SevenHundredRowsStopGrowingAt600AndRecycleRoundRobin) {
    ThumbSlots slots;
    std::vector<ListItem> rows = Rows(700);
    const int32_t folder = slots.AddReserved();
    slots.SetFolderCell(folder);
    const int32_t card = slots.AddReserved();
    EXPECT_EQ(folder, 0);
    EXPECT_EQ(card, 1);

    // Scrolling from top to bottom: every row asks and gets its tile in order.
    for (size_t row = 0; row < rows.size(); ++row) {
        rows[row].thumbRequested = true;
        const auto placed = slots.PlaceTile(row, rows);
        ASSERT_TRUE(placed.has_value()) << row;
        if (row < 598) {
            EXPECT_TRUE(placed->isNew) << row;
            EXPECT_EQ(placed->cell, static_cast<int32_t>(row + 2));
        } else {
            EXPECT_FALSE(placed->isNew) << row;
        }
        EXPECT_EQ(rows[row].thumbSlot, placed->cell);
    }
    EXPECT_EQ(slots.Size(), ThumbSlots::kRecycleLimit);
    // Rows 598..699 took the cells of rows 0..101 (the reserved cells 0 and 1 are skipped).
    EXPECT_EQ(rows[598].thumbSlot, 2);
    EXPECT_EQ(rows[699].thumbSlot, 103);
    EXPECT_EQ(slots.Entry(2), 598);
    for (size_t row = 0; row < 102; ++row) {
        EXPECT_EQ(rows[row].thumbSlot, -1) << row;
        EXPECT_FALSE(rows[row].thumbRequested) << row;
        EXPECT_FALSE(slots.IsValidFor(static_cast<int32_t>(row + 2), row));
    }
    EXPECT_TRUE(rows[102].thumbRequested);
    EXPECT_TRUE(slots.IsValidFor(rows[102].thumbSlot, 102));
    EXPECT_TRUE(slots.IsValidFor(folder, 5));  // reserved cells serve every row
    EXPECT_FALSE(slots.IsValidFor(600, 5));
    EXPECT_FALSE(slots.IsValidFor(-1, 5));

    // Scrolling back up: row 0 asks again and takes the next cell in turn.
    const auto again = slots.PlaceTile(0, rows);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->cell, 104);
    EXPECT_EQ(rows[102].thumbSlot, -1);
    EXPECT_EQ(slots.Size(), ThumbSlots::kRecycleLimit);
}

TEST(ThumbSlotsTest, RoundRobinWrapsAndAFormerOwnerThatMovedOnKeepsItsSlot) {
    ThumbSlots slots;
    std::vector<ListItem> rows = Rows(700);
    for (size_t row = 0; row < 600; ++row) slots.PlaceTile(row, rows);
    rows[0].thumbSlot = 7;  // the row holds another cell by now
    rows[0].thumbRequested = true;
    const auto placed = slots.PlaceTile(650, rows);
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(placed->cell, 0);
    EXPECT_EQ(rows[0].thumbSlot, 7);
    EXPECT_TRUE(rows[0].thumbRequested);
    for (size_t i = 1; i < 600; ++i) slots.PlaceTile(650, rows);
    EXPECT_EQ(slots.RoundRobin(), 0u);
    EXPECT_EQ(slots.PlaceTile(651, rows)->cell, 0);  // wrapped
}

TEST(ThumbSlotsTest, RowsOnScreenNeverLoseTheirCells) {
    // Cells 0..599 belong to rows 0..599; rows 0..99 are on screen.
    ThumbSlots slots;
    std::vector<ListItem> rows = Rows(800);
    for (size_t row = 0; row < 600; ++row) {
        rows[row].thumbRequested = true;
        ASSERT_TRUE(slots.PlaceTile(row, rows).has_value());
    }
    const ThumbSlots::VisibleRows screen{0, 99};
    const auto placed = slots.PlaceTile(650, rows, screen);
    ASSERT_TRUE(placed.has_value());
    EXPECT_FALSE(placed->isNew);
    EXPECT_EQ(placed->cell, 100);  // the first cell of a row off screen
    EXPECT_EQ(rows[100].thumbSlot, -1);
    for (size_t row = 0; row < 100; ++row) EXPECT_TRUE(slots.IsValidFor(rows[row].thumbSlot, row)) << row;
    EXPECT_EQ(slots.Size(), ThumbSlots::kRecycleLimit);
}

TEST(ThumbSlotsTest, MoreRowsOnScreenThanTheLimitGrowTheTableInsteadOfCycling) {
    // A small tile on a large monitor: 700 rows on screen at once.
    ThumbSlots slots;
    std::vector<ListItem> rows = Rows(700);
    slots.SetFolderCell(slots.AddReserved());
    const ThumbSlots::VisibleRows screen{0, 699};
    for (size_t row = 0; row < rows.size(); ++row) {
        rows[row].thumbRequested = true;
        const auto placed = slots.PlaceTile(row, rows, screen);
        ASSERT_TRUE(placed.has_value()) << row;
        EXPECT_TRUE(placed->isNew) << row;
    }
    EXPECT_EQ(slots.Size(), 701u);
    // Every row keeps its tile: repainting asks nobody again.
    for (size_t row = 0; row < rows.size(); ++row) {
        EXPECT_TRUE(slots.IsValidFor(rows[row].thumbSlot, row)) << row;
        EXPECT_TRUE(rows[row].thumbRequested) << row;
    }
    // Once the view shows fewer rows, cells of rows off screen are reused again.
    const auto later = slots.PlaceTile(5, rows, ThumbSlots::VisibleRows{600, 699});
    ASSERT_TRUE(later.has_value());
    EXPECT_FALSE(later->isNew);
    EXPECT_EQ(slots.Size(), 701u);
}

TEST(ThumbSlotsTest, APlanChangesNothingUntilItIsCommitted) {
    ThumbSlots slots;
    std::vector<ListItem> rows = Rows(700);
    for (size_t row = 0; row < 600; ++row) slots.PlaceTile(row, rows);
    const auto plan = slots.PlanTile(rows, {});
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->cell, 0);
    // Not committed (the image list refused the tile): row 0 keeps its cell, the turn stays.
    EXPECT_TRUE(slots.IsValidFor(rows[0].thumbSlot, 0));
    EXPECT_EQ(slots.RoundRobin(), 0u);
    slots.CommitTile(*plan, 650, rows);
    EXPECT_EQ(rows[650].thumbSlot, 0);
    EXPECT_EQ(rows[0].thumbSlot, -1);
    EXPECT_EQ(slots.RoundRobin(), 1u);

    // A plan for a new cell made against another table size is not recorded.
    ThumbSlots small;
    const auto add = small.PlanTile(rows, {});
    ASSERT_TRUE(add.has_value() && add->isNew);
    small.AddReserved();  // the table changed meanwhile
    small.CommitTile(*add, 3, rows);
    EXPECT_EQ(small.Size(), 1u);
}

TEST(ThumbSlotsTest, AllReservedDropsTheTile) {
    ThumbSlots slots;
    std::vector<ListItem> rows = Rows(3);
    for (size_t i = 0; i < ThumbSlots::kRecycleLimit; ++i) slots.AddReserved();
    EXPECT_FALSE(slots.PlaceTile(1, rows).has_value());
    EXPECT_EQ(rows[1].thumbSlot, -1);
}

TEST(ThumbSlotsTest, RepairAfterSortHandsCellsBackInDisplayOrder) {
    ThumbSlots slots;
    std::vector<ListItem> rows = Rows(5);
    const int32_t card = slots.AddReserved();      // cell 0
    slots.PlaceTile(0, rows);                      // cell 1
    slots.PlaceTile(1, rows);                      // cell 2
    slots.PlaceTile(2, rows);                      // cell 3
    // The rows were sorted: row 0 and row 3 both claim cell 2 (row 3 holds a stale copy),
    // row 1 holds the reserved card, row 2 keeps cell 3, row 4 claims a cell outside the table.
    rows[0].thumbSlot = 2;
    rows[1].thumbSlot = card;
    rows[2].thumbSlot = 3;
    rows[3].thumbSlot = 2;
    rows[3].thumbRequested = true;
    rows[4].thumbSlot = 99;
    slots.RepairAfterSort(rows);
    EXPECT_EQ(slots.Entry(0), ThumbSlots::kReserved);
    EXPECT_EQ(slots.Entry(1), ThumbSlots::kFree);  // nobody holds it any more
    EXPECT_EQ(slots.Entry(2), 0);
    EXPECT_EQ(slots.Entry(3), 2);
    EXPECT_EQ(rows[0].thumbSlot, 2);
    EXPECT_EQ(rows[1].thumbSlot, card);
    EXPECT_EQ(rows[3].thumbSlot, -1);
    EXPECT_FALSE(rows[3].thumbRequested);
    EXPECT_EQ(rows[4].thumbSlot, 99);  // left for the display-info check to reset
    EXPECT_TRUE(slots.IsValidFor(2, 0));
    EXPECT_FALSE(slots.IsValidFor(99, 4));
}

TEST(ThumbSlotsTest, ResetForgetsEverything) {
    ThumbSlots slots;
    std::vector<ListItem> rows = Rows(2);
    slots.SetFolderCell(slots.AddReserved());
    slots.PlaceTile(1, rows);
    slots.Reset();
    EXPECT_EQ(slots.Size(), 0u);
    EXPECT_EQ(slots.FolderCell(), -1);
    EXPECT_EQ(slots.RoundRobin(), 0u);
    EXPECT_FALSE(slots.IsValidFor(1, 1));
}

}  // namespace
