// Refreshing the file list after the folder changed: the cheap "nothing changed" check, known
// information and thumbnails kept for unchanged files, and the user's selection, focus and top
// row placed again by name.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "main-program/browser/folder_reader.h"
#include "main-program/browser/item_sort.h"
#include "main-program/browser/list_items.h"
#include "main-program/browser/refresh_merge.h"
#include "tests/support/test_paths.h"

namespace {

FolderEntry File(const std::wstring& name, uint64_t size, uint64_t modified = 100) {
    FolderEntry e;
    e.name = name;
    e.size = size;
    e.modified = modified;
    e.isPicture = true;
    return e;
}

FolderEntry Folder(const std::wstring& name, uint64_t modified = 100) {
    FolderEntry e;
    e.name = name;
    e.modified = modified;
    e.isFolder = true;
    return e;
}

// Rows as the browser would show them, with some information and thumbnails already known.
std::vector<ListItem> KnownRows(const std::vector<FolderEntry>& entries) {
    std::vector<ListItem> rows = BuildItems(L"C:\\Photos", entries);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].infoText = L"known " + rows[i].name;
        rows[i].width = static_cast<uint32_t>(10 * (i + 1));
        rows[i].height = 10;
        rows[i].infoRequested = true;
        rows[i].thumbSlot = static_cast<int32_t>(i);
        rows[i].thumbRequested = true;
    }
    return rows;
}

std::vector<std::wstring> Names(const std::vector<ListItem>& rows, const std::vector<int>& indices) {
    std::vector<std::wstring> names;
    for (int i : indices) names.push_back(rows[static_cast<size_t>(i)].name);
    return names;
}

bool WriteBytes(const std::wstring& path, size_t count) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    std::string data(count, 'x');
    DWORD written = 0;
    const BOOL ok = count == 0 || WriteFile(h, data.data(), static_cast<DWORD>(count), &written, nullptr);
    CloseHandle(h);
    return ok && written == count;
}

const std::vector<FolderEntry> kEntries = {Folder(L"sub"), File(L"a.jpg", 10), File(L"b.jpg", 20),
                                           File(L"c.jpg", 30)};

}  // namespace

// ---------------------------------------------------------------- nothing changed?

struct ChangeCase {
    const char* label;
    std::vector<FolderEntry> entries;
    bool unchanged;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.label; }

class FolderUnchangedTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(FolderUnchangedTest, ComparesNamesFlagsSizesAndTimes) {
    EXPECT_EQ(FolderUnchanged(BuildItems(L"C:\\Photos", kEntries), GetParam().entries), GetParam().unchanged);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderUnchangedTest,
    ::testing::Values(
        ChangeCase{"same entries", kEntries, true},
        ChangeCase{"same entries in another order",
                   {File(L"c.jpg", 30), File(L"a.jpg", 10), Folder(L"sub"), File(L"b.jpg", 20)}, true},
        ChangeCase{"size changed", {Folder(L"sub"), File(L"a.jpg", 10), File(L"b.jpg", 21), File(L"c.jpg", 30)}, false},
        ChangeCase{"time changed",
                   {Folder(L"sub"), File(L"a.jpg", 10), File(L"b.jpg", 20, 101), File(L"c.jpg", 30)}, false},
        ChangeCase{"folder time changed",
                   {Folder(L"sub", 5), File(L"a.jpg", 10), File(L"b.jpg", 20), File(L"c.jpg", 30)}, false},
        ChangeCase{"file added",
                   {Folder(L"sub"), File(L"a.jpg", 10), File(L"b.jpg", 20), File(L"c.jpg", 30), File(L"d.jpg", 1)},
                   false},
        ChangeCase{"file removed", {Folder(L"sub"), File(L"a.jpg", 10), File(L"c.jpg", 30)}, false},
        ChangeCase{"file replaced by a folder",
                   {Folder(L"sub"), File(L"a.jpg", 10), File(L"b.jpg", 20), Folder(L"c.jpg")}, false},
        ChangeCase{"renamed", {Folder(L"sub"), File(L"a.jpg", 10), File(L"b.jpg", 20), File(L"x.jpg", 30)}, false},
        ChangeCase{"only the case of a name changed",
                   {Folder(L"sub"), File(L"A.JPG", 10), File(L"b.jpg", 20), File(L"c.jpg", 30)}, false},
        ChangeCase{"two names that fold to one (case-sensitive share)",
                   {Folder(L"sub"), File(L"a.jpg", 10), File(L"A.jpg", 10), File(L"c.jpg", 30)}, false},
        ChangeCase{"empty folder", {}, false}));

TEST(FolderUnchanged, TheParentRowIsNotPartOfTheFolder) {
    EXPECT_TRUE(FolderUnchanged(BuildItems(L"C:\\Photos", {}), {}));
    EXPECT_TRUE(FolderUnchanged(BuildItems(L"C:\\", kEntries), kEntries));
    // Rows that themselves hold two names folding to one are never taken as unchanged.
    const std::vector<FolderEntry> twins = {File(L"a.jpg", 1), File(L"A.jpg", 1)};
    EXPECT_FALSE(FolderUnchanged(BuildItems(L"C:\\Photos", twins), twins));
}

// ---------------------------------------------------------------- carrying over

TEST(CarryOverKnown, UnchangedFilesKeepInformationAndThumbnails) {
    const std::vector<ListItem> oldRows = KnownRows(kEntries);  // "..", sub, a, b, c
    // b grew, c was renamed to C.JPG (same file), d is new.
    std::vector<ListItem> rows = BuildItems(
        L"C:\\Photos", {Folder(L"sub"), File(L"a.jpg", 10), File(L"b.jpg", 25), File(L"C.JPG", 30), File(L"d.jpg", 1)});
    CarryOverKnown(oldRows, rows);

    const ListItem& a = rows[2];
    EXPECT_EQ(a.infoText, L"known a.jpg");
    EXPECT_EQ(a.width, 30u);
    EXPECT_EQ(a.height, 10u);
    EXPECT_TRUE(a.infoRequested);
    EXPECT_EQ(a.thumbSlot, 2);
    EXPECT_TRUE(a.thumbRequested);

    const ListItem& b = rows[3];
    EXPECT_EQ(b.infoText, L"");
    EXPECT_EQ(b.width, 0u);
    EXPECT_FALSE(b.infoRequested);
    EXPECT_EQ(b.thumbSlot, -1);
    EXPECT_FALSE(b.thumbRequested);

    EXPECT_EQ(rows[4].infoText, L"known c.jpg");  // matched by lower-case name
    EXPECT_EQ(rows[4].thumbSlot, 4);
    EXPECT_EQ(rows[5].thumbSlot, -1);
    EXPECT_FALSE(rows[5].infoRequested);
    EXPECT_EQ(rows[1].thumbSlot, 1);  // the unchanged sub-folder keeps its tile
}

TEST(CarryOverKnown, RequestedFlagsFollowWhatIsActuallyKnown) {
    std::vector<ListItem> oldRows = KnownRows(kEntries);
    oldRows[2].infoText.clear();  // asked, but the picture could not be read
    oldRows[3].thumbSlot = -1;    // queued, no tile yet
    std::vector<ListItem> rows = BuildItems(L"C:\\Photos", kEntries);
    CarryOverKnown(oldRows, rows);
    EXPECT_FALSE(rows[2].infoRequested);  // asked again when painted
    EXPECT_EQ(rows[2].width, 30u);
    EXPECT_TRUE(rows[3].infoRequested);
    EXPECT_FALSE(rows[3].thumbRequested);
    EXPECT_TRUE(rows[4].thumbRequested);
}

// ---------------------------------------------------------------- placing the user again

TEST(PlaceAfterRefresh, SelectionFocusAndTopFollowTheNames) {
    const std::vector<ListItem> oldRows = KnownRows(kEntries);  // "..", sub, a, b, c
    ListPlace place;
    place.focused = 3;           // b
    place.selected = {2, 3, 4};  // a, b, c
    place.top = 2;               // a
    const RefreshSnapshot before = TakeRefreshSnapshot(oldRows, place);

    // a is gone; A-new and B.JPG came before b in the new order.
    const std::vector<ListItem> rows =
        BuildItems(L"C:\\Photos", {Folder(L"sub"), File(L"a-new.jpg", 1), File(L"B.JPG", 20), File(L"c.jpg", 30)});
    const RefreshPlacement after = PlaceAfterRefresh(before, rows);
    EXPECT_EQ(Names(rows, after.selected), (std::vector<std::wstring>{L"B.JPG", L"c.jpg"}));
    EXPECT_EQ(after.focused, 3);
    EXPECT_EQ(after.top, -1);  // the old top row is gone: leave the scroll alone
}

TEST(PlaceAfterRefresh, FocusedRowGoneTakesItsIndexClampedAndSelectsIt) {
    const std::vector<ListItem> oldRows = KnownRows(kEntries);  // "..", sub, a, b, c
    ListPlace place;
    place.focused = 4;  // c, not selected
    place.selected = {1};
    place.top = 1;
    const RefreshSnapshot before = TakeRefreshSnapshot(oldRows, place);

    const std::vector<ListItem> shorter = BuildItems(L"C:\\Photos", {Folder(L"sub"), File(L"a.jpg", 10)});
    RefreshPlacement after = PlaceAfterRefresh(before, shorter);
    EXPECT_EQ(after.focused, 2);
    EXPECT_EQ(after.selected, (std::vector<int>{1, 2}));
    EXPECT_EQ(after.top, 1);

    const std::vector<ListItem> longer =
        BuildItems(L"C:\\Photos", {Folder(L"sub"), File(L"a", 1), File(L"b", 1), File(L"x", 1), File(L"y", 1)});
    after = PlaceAfterRefresh(before, longer);
    EXPECT_EQ(after.focused, 4);
    EXPECT_EQ(after.selected, (std::vector<int>{1, 4}));

    // A focused row that survives keeps the focus without being selected.
    const std::vector<ListItem> same = BuildItems(L"C:\\Photos", kEntries);
    after = PlaceAfterRefresh(before, same);
    EXPECT_EQ(after.focused, 4);
    EXPECT_EQ(after.selected, (std::vector<int>{1}));

    // Nothing is left to focus in an empty list (a root folder that was emptied).
    after = PlaceAfterRefresh(before, {});
    EXPECT_EQ(after.focused, -1);
    EXPECT_TRUE(after.selected.empty());
}

TEST(PlaceAfterRefresh, NoFocusBeforeMeansNoneAfter) {
    const std::vector<ListItem> oldRows = KnownRows(kEntries);
    ListPlace place;
    place.focused = 99;  // out of range counts as none
    place.selected = {-1, 42};
    const RefreshSnapshot before = TakeRefreshSnapshot(oldRows, place);
    EXPECT_FALSE(before.hadFocus);
    EXPECT_FALSE(before.hasTop);
    const RefreshPlacement after = PlaceAfterRefresh(before, oldRows);
    EXPECT_EQ(after.focused, -1);
    EXPECT_TRUE(after.selected.empty());
    EXPECT_TRUE(PreviewNeedsTick(before, oldRows, after.focused));
}

struct TickCase {
    const char* label;
    FolderEntry focusedNow;
    bool tick;
};

void PrintTo(const TickCase& c, std::ostream* os) { *os << c.label; }

class PreviewTickTest : public ::testing::TestWithParam<TickCase> {};

TEST_P(PreviewTickTest, PreviewFollowsAChangedFocusedRow) {
    const std::vector<ListItem> oldRows = KnownRows(kEntries);
    ListPlace place;
    place.focused = 3;  // b.jpg, 20 bytes, time 100
    const RefreshSnapshot before = TakeRefreshSnapshot(oldRows, place);
    const std::vector<ListItem> rows = BuildItems(L"C:\\Photos", {GetParam().focusedNow});
    EXPECT_EQ(PreviewNeedsTick(before, rows, 1), GetParam().tick);
}

INSTANTIATE_TEST_SUITE_P(Cases, PreviewTickTest,
                         ::testing::Values(TickCase{"same file", File(L"b.jpg", 20), false},
                                           TickCase{"grew", File(L"b.jpg", 21), true},
                                           TickCase{"touched", File(L"b.jpg", 20, 200), true},
                                           TickCase{"other name", File(L"B.jpg", 20), true},
                                           TickCase{"now a folder", Folder(L"b.jpg"), true}));

TEST(SubfolderNames, LowerCaseSortedWithoutTheParentRow) {
    const std::vector<ListItem> rows =
        BuildItems(L"C:\\Photos", {Folder(L"Zeta"), Folder(L"Альфа"), Folder(L"beta"), File(L"z.jpg", 1)});
    EXPECT_EQ(SubfolderNames(rows), (std::vector<std::wstring>{L"beta", L"zeta", L"альфа"}));
}

// ---------------------------------------------------------------- the whole merge on a real folder

TEST(MergeRefresh, RealFolderChangedByAnotherProgram) {
    TempFolder folder;
    ASSERT_TRUE(WriteBytes(folder / L"a.jpg", 10));
    ASSERT_TRUE(WriteBytes(folder / L"b.jpg", 20));
    ASSERT_TRUE(WriteBytes(folder / L"c.jpg", 30));
    ASSERT_TRUE(CreateDirectoryW((folder / L"sub").c_str(), nullptr));

    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ReadFolder(folder.path(), false, entries));
    std::vector<ListItem> rows = BuildItems(folder.path(), entries);
    SortItems(rows, kColumnInfo, false);
    // Information known for all three pictures: c is the largest picture, then a, then b.
    for (ListItem& row : rows) {
        if (row.isFolder) continue;
        row.infoText = L"info " + row.name;
        row.width = row.name == L"c.jpg" ? 300 : row.name == L"a.jpg" ? 200 : 100;
        row.height = 10;
        row.infoRequested = true;
    }
    SortItems(rows, kColumnInfo, false);
    ASSERT_EQ(rows[2].name, L"c.jpg");
    ListPlace place;
    place.focused = 3;  // a.jpg
    place.selected = {3};
    place.top = 0;

    // Nothing changed on disk: nothing to do.
    ASSERT_TRUE(ReadFolder(folder.path(), false, entries));
    EXPECT_FALSE(MergeRefresh(folder.path(), rows, place, entries, kColumnInfo, false).changed);

    // Another program rewrites b.jpg and adds d.jpg and a folder.
    ASSERT_TRUE(WriteBytes(folder / L"b.jpg", 25));
    ASSERT_TRUE(WriteBytes(folder / L"d.jpg", 5));
    ASSERT_TRUE(CreateDirectoryW((folder / L"new").c_str(), nullptr));
    ASSERT_TRUE(ReadFolder(folder.path(), false, entries));
    const RefreshOutcome out = MergeRefresh(folder.path(), rows, place, entries, kColumnInfo, false);
    ASSERT_TRUE(out.changed);

    std::vector<std::wstring> names;
    for (const ListItem& row : out.rows) names.push_back(row.name);
    // Sorted by picture size at once: known sizes first, the changed and the new file last.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"..", L"sub", L"new", L"c.jpg", L"a.jpg", L"d.jpg", L"b.jpg"}));
    EXPECT_EQ(out.rows[3].infoText, L"info c.jpg");
    EXPECT_TRUE(out.rows[4].infoRequested);
    EXPECT_EQ(out.rows[6].infoText, L"");
    EXPECT_FALSE(out.rows[6].infoRequested);
    EXPECT_EQ(out.place.focused, 4);
    EXPECT_EQ(out.place.selected, (std::vector<int>{4}));
    EXPECT_EQ(out.place.top, 0);
    EXPECT_TRUE(out.subfoldersChanged);
    EXPECT_FALSE(out.previewTick);  // a.jpg itself did not change

    // Only a file changed, with the focus on it: the preview follows, the tree stays.
    ListPlace onB;
    onB.focused = 6;
    const std::vector<ListItem> current = out.rows;
    ASSERT_TRUE(WriteBytes(folder / L"b.jpg", 99));
    ASSERT_TRUE(ReadFolder(folder.path(), false, entries));
    const RefreshOutcome again = MergeRefresh(folder.path(), current, onB, entries, kColumnInfo, false);
    ASSERT_TRUE(again.changed);
    EXPECT_FALSE(again.subfoldersChanged);
    EXPECT_TRUE(again.previewTick);
    EXPECT_EQ(again.rows[static_cast<size_t>(again.place.focused)].name, L"b.jpg");
}

TEST(RestoreArithmetic, TopRowAndListColumns) {
    EXPECT_EQ(RestoredTopRow(10, 3), 7);
    EXPECT_EQ(RestoredTopRow(2, 5), 0);
    EXPECT_EQ(RestoredTopRow(0, 0), 0);
    // 20 rows per column (400 / 20).
    EXPECT_EQ(ListModeColumnShift(45, 5, 400, 20), 2);
    EXPECT_EQ(ListModeColumnShift(5, 45, 400, 20), -2);
    EXPECT_EQ(ListModeColumnShift(21, 39, 400, 20), 0);
    // A client shorter than one row, or no row height yet, counts one row per column.
    EXPECT_EQ(ListModeColumnShift(3, 1, 10, 20), 2);
    EXPECT_EQ(ListModeColumnShift(3, 1, 400, 0), 2);
}

// ---------------------------------------------------------------- the reading on a worker

TEST(EntriesUnchanged, SameFilesInAnyOrderCaseChangesCount) {
    const std::vector<FolderEntry> shown = kEntries;
    std::vector<FolderEntry> reversed(shown.rbegin(), shown.rend());
    EXPECT_TRUE(EntriesUnchanged(shown, shown));
    EXPECT_TRUE(EntriesUnchanged(shown, reversed));

    struct Case {
        const char* label;
        std::vector<FolderEntry> read;
    } cases[] = {
        {"one file more", {Folder(L"sub"), File(L"a.jpg", 10), File(L"b.jpg", 20), File(L"c.jpg", 30), File(L"d", 1)}},
        {"one file less", {Folder(L"sub"), File(L"a.jpg", 10), File(L"b.jpg", 20)}},
        {"a size", {Folder(L"sub"), File(L"a.jpg", 11), File(L"b.jpg", 20), File(L"c.jpg", 30)}},
        {"a time", {Folder(L"sub"), File(L"a.jpg", 10, 101), File(L"b.jpg", 20), File(L"c.jpg", 30)}},
        {"letter case only", {Folder(L"sub"), File(L"A.jpg", 10), File(L"b.jpg", 20), File(L"c.jpg", 30)}},
        {"letter case, other order", {File(L"c.jpg", 30), File(L"B.jpg", 20), File(L"a.jpg", 10), Folder(L"sub")}},
        {"a folder became a file", {File(L"sub", 0), File(L"a.jpg", 10), File(L"b.jpg", 20), File(L"c.jpg", 30)}},
        {"a rename", {Folder(L"sub"), File(L"a.jpg", 10), File(L"b2.jpg", 20), File(L"c.jpg", 30)}},
    };
    for (const Case& c : cases) EXPECT_FALSE(EntriesUnchanged(shown, c.read)) << c.label;
}

// The worker's part on a real folder: an unchanged folder says so and builds nothing; a changed
// one comes back built and sorted in the order asked for.
TEST(ReadFolderForRefresh, RealFolderUnchangedAndChanged) {
    TempFolder folder;
    ASSERT_TRUE(WriteBytes(folder / L"img10.jpg", 10));
    ASSERT_TRUE(WriteBytes(folder / L"img2.jpg", 30));
    ASSERT_TRUE(CreateDirectoryW((folder / L"Фото").c_str(), nullptr));
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ReadFolder(folder.path(), false, entries));
    std::vector<ListItem> rows = BuildItems(folder.path(), entries);
    SortItems(rows, kColumnSize, false);

    FolderReading same = ReadFolderForRefresh(7, folder.path(), false, ShownEntries(rows), kColumnSize, false);
    EXPECT_TRUE(same.unchanged);
    EXPECT_TRUE(same.rows.empty());
    EXPECT_EQ(same.generation, 7u);
    EXPECT_EQ(same.folder, folder.path());

    ASSERT_TRUE(WriteBytes(folder / L"img1.jpg", 20));
    FolderReading changed = ReadFolderForRefresh(8, folder.path(), false, ShownEntries(rows), kColumnSize, false);
    ASSERT_FALSE(changed.unchanged);
    std::vector<std::wstring> names;
    for (const ListItem& row : changed.rows) names.push_back(row.name);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"..", L"Фото", L"img2.jpg", L"img1.jpg", L"img10.jpg"}));
    EXPECT_TRUE(changed.rows[2].isPicture);

    // A folder that is gone reads as empty: only "..".
    TempFolder gone;
    const std::wstring path = gone.path();
    FolderReading missing =
        ReadFolderForRefresh(9, path + L"\\nothing-here", false, ShownEntries(rows), kColumnName, true);
    ASSERT_FALSE(missing.unchanged);
    ASSERT_EQ(missing.rows.size(), 1u);
    EXPECT_TRUE(missing.rows[0].isParent);
}

// The interface thread's part: known information is carried over; the rows are sorted again
// when the order depends on it (picture sizes) or the user changed the order meanwhile.
TEST(MergeReading, CarriesOverAndSortsAgainOnlyWhenNeeded) {
    std::vector<ListItem> old = KnownRows(kEntries);  // "..", sub, a, b, c with everything known
    ListPlace place;
    place.focused = -1;
    place.selected = {static_cast<int>(old.size()) - 1};
    // A reading in name order, with one file more.
    std::vector<FolderEntry> now = kEntries;
    now.push_back(File(L"d.jpg", 5));
    auto reading = [&](int column, bool ascending) {
        FolderReading r;
        r.rows = BuildItems(L"C:\\Photos", now);
        SortItems(r.rows, column, ascending);
        r.sortColumn = column;
        r.sortAscending = ascending;
        return r;
    };
    {
        RefreshOutcome out = MergeReading(old, place, reading(kColumnName, true), kColumnName, true);
        ASSERT_TRUE(out.changed);
        ASSERT_EQ(out.rows.size(), old.size() + 1);
        for (const ListItem& row : out.rows) {
            if (row.name == L"d.jpg" || row.isParent) continue;
            EXPECT_EQ(row.infoText, L"known " + row.name);
        }
        // Nothing was focused before: nothing is focused after; the selection follows the name.
        EXPECT_EQ(out.place.focused, -1);
        ASSERT_EQ(out.place.selected.size(), 1u);
        EXPECT_EQ(out.rows[static_cast<size_t>(out.place.selected[0])].name, old.back().name);
    }
    {
        // Sorted by picture size: the carried-over sizes decide, so the rows are sorted again.
        RefreshOutcome out = MergeReading(old, place, reading(kColumnInfo, false), kColumnInfo, false);
        std::vector<ListItem> expected = out.rows;
        SortItems(expected, kColumnInfo, false);
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(out.rows[i].name, expected[i].name) << i;
        EXPECT_EQ(out.rows.back().name, L"d.jpg");  // its size is not known yet
    }
    {
        // The user clicked "Размер" while the folder was read in name order.
        RefreshOutcome out = MergeReading(old, place, reading(kColumnName, true), kColumnSize, false);
        std::vector<std::wstring> names;
        for (const ListItem& row : out.rows) names.push_back(row.name);
        EXPECT_EQ(names, (std::vector<std::wstring>{L"..", L"sub", L"c.jpg", L"b.jpg", L"a.jpg", L"d.jpg"}));
    }
}

// What carries over is worked out on the worker against the rows shown when the reading was
// asked for; when those rows were re-sorted meanwhile (a column click), the merge notices and
// matches by name itself, so the result is the same either way.
TEST(MergeReading, CarryOverWorkedOutOnTheWorkerAndCheckedOnArrival) {
    TempFolder folder;
    ASSERT_TRUE(WriteBytes(folder / L"a.jpg", 10));
    ASSERT_TRUE(WriteBytes(folder / L"B.jpg", 20));
    ASSERT_TRUE(WriteBytes(folder / L"Фото.jpg", 30));
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ReadFolder(folder.path(), false, entries));
    std::vector<ListItem> shown = BuildItems(folder.path(), entries);
    for (ListItem& row : shown) {
        if (row.isParent) continue;
        row.infoText = L"known " + row.name;
        row.width = row.height = 7;
        row.infoRequested = true;
        row.thumbSlot = 3;
        row.thumbRequested = true;
    }
    ASSERT_TRUE(WriteBytes(folder / L"c.jpg", 40));
    ASSERT_TRUE(WriteBytes(folder / L"a.jpg", 11));  // changed: nothing of it carries over

    for (bool resortedMeanwhile : {false, true}) {
        SCOPED_TRACE(resortedMeanwhile ? "rows re-sorted while the folder was read" : "rows as they were");
        FolderReading reading =
            ReadFolderForRefresh(1, folder.path(), false, ShownEntries(shown), kColumnName, true);
        ASSERT_FALSE(reading.unchanged);
        ASSERT_EQ(reading.carryFrom.size(), reading.rows.size());
        std::vector<ListItem> now = shown;
        if (resortedMeanwhile) SortItems(now, kColumnSize, false);
        ListPlace place;
        RefreshOutcome out = MergeReading(now, place, std::move(reading), kColumnName, true);
        ASSERT_TRUE(out.changed);
        for (const ListItem& row : out.rows) {
            SCOPED_TRACE(testing::PrintToString(row.name));
            const bool kept = row.name == L"B.jpg" || row.name == L"Фото.jpg";
            EXPECT_EQ(row.infoText, kept ? L"known " + row.name : L"");
            EXPECT_EQ(row.infoRequested, kept);
            EXPECT_EQ(row.thumbSlot, kept ? 3 : -1);
            EXPECT_EQ(row.thumbRequested, kept);
        }
    }
}
