// Sort order of the file list: ".." and folders lead, each column in both directions, unknown
// picture sizes last, logical name order as the tie-break, equal rows keep their order.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "main-program/browser/item_sort.h"
#include "main-program/browser/list_items.h"

namespace {

// A compact row description: name, kind, size, time, picture size.
struct R {
    const wchar_t* name;
    // A 'p' row ignores every other field, because Make builds it with MakeParentRow.
    char kind;  // 'p' parent, 'd' folder, 'f' file
    uint64_t size = 0;
    uint64_t time = 0;
    // A width and height of 0 stand for a picture size that is not known yet.
    uint32_t w = 0, h = 0;
};

// Only file and folder rows take their fields from R. A folder is any row of kind 'd'.
ListItem Make(const R& r) {
    if (r.kind == 'p') return MakeParentRow();
    ListItem row;
    row.name = r.name;
    row.isFolder = r.kind == 'd';
    row.size = r.size;
    row.modified = r.time;
    row.width = r.w;
    row.height = r.h;
    return row;
}

// The same folder for most cases: given deliberately out of order.
const std::vector<R> kFolder = {
    {L"img10.jpg", 'f', 300, 30, 100, 100},  // area 10,000
    {L"Beta", 'd', 0, 50},
    {L"img2.jpg", 'f', 100, 10, 0, 0},       // size unknown
    {L"..", 'p'},
    {L"img1.jpg", 'f', 200, 20, 10, 10},     // area 100
    {L"alpha", 'd', 0, 60},
    {L"notes.txt", 'f', 100, 40, 0, 0},
    {L"wide.png", 'f', 50, 5, 200, 1},       // area 200
};

struct SortCase {
    const char* label;
    int column;
    bool ascending;
    std::vector<R> input;
    std::vector<std::wstring> expected;
};

// Lets gtest print the case label in test names and failures instead of the raw bytes of the
// struct.
void PrintTo(const SortCase& c, std::ostream* os) { *os << c.label; }

class SortItemsTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortItemsTest, Order) {
    const SortCase& c = GetParam();
    std::vector<ListItem> rows;
    for (const R& r : c.input) rows.push_back(Make(r));
    SortItems(rows, c.column, c.ascending);
    std::vector<std::wstring> names;
    for (const ListItem& row : rows) names.push_back(row.name);
    EXPECT_EQ(names, c.expected);
}

// Tracing size descending on kFolder: img10 (300), img1 (200), then notes and img2 tie at 100 and
// fall back to name descending, then wide (50). For area ascending: img1 (100), wide (200), img10
// (10,000), then the unknown img2 and notes by name. Time ascending puts Beta (50) before alpha
// (60). In the 64-bit case, ascending size gives b (2^32 - 1), a (2^32), c (2^64 - 1). In the
// equal-rows cases, descending still reverses the groups b/B before A/a, while each group keeps
// its input order.
INSTANTIATE_TEST_SUITE_P(
    Cases, SortItemsTest,
    ::testing::Values(
        SortCase{"name ascending: logical order img1 img2 img10", 0, true, kFolder,
                 {L"..", L"alpha", L"Beta", L"img1.jpg", L"img2.jpg", L"img10.jpg", L"notes.txt", L"wide.png"}},
        SortCase{"name descending: parent and folders still lead", 0, false, kFolder,
                 {L"..", L"Beta", L"alpha", L"wide.png", L"notes.txt", L"img10.jpg", L"img2.jpg", L"img1.jpg"}},
        SortCase{"size descending: largest first, equal sizes by name descending", 1, false, kFolder,
                 {L"..", L"Beta", L"alpha", L"img10.jpg", L"img1.jpg", L"notes.txt", L"img2.jpg", L"wide.png"}},
        SortCase{"size ascending: equal sizes by name ascending", 1, true, kFolder,
                 {L"..", L"alpha", L"Beta", L"wide.png", L"img2.jpg", L"notes.txt", L"img1.jpg", L"img10.jpg"}},
        SortCase{"time ascending: folders by time too", 2, true, kFolder,
                 {L"..", L"Beta", L"alpha", L"wide.png", L"img2.jpg", L"img1.jpg", L"img10.jpg", L"notes.txt"}},
        SortCase{"time descending", 2, false, kFolder,
                 {L"..", L"alpha", L"Beta", L"notes.txt", L"img10.jpg", L"img1.jpg", L"img2.jpg", L"wide.png"}},
        SortCase{"area ascending: unknown sizes last, among them by name", 3, true, kFolder,
                 {L"..", L"alpha", L"Beta", L"img1.jpg", L"wide.png", L"img10.jpg", L"img2.jpg", L"notes.txt"}},
        SortCase{"area descending: unknown sizes still last, by name descending", 3, false, kFolder,
                 {L"..", L"Beta", L"alpha", L"img10.jpg", L"wide.png", L"img1.jpg", L"notes.txt", L"img2.jpg"}},
        SortCase{"unknown column sorts by name", 9, true, kFolder,
                 {L"..", L"alpha", L"Beta", L"img1.jpg", L"img2.jpg", L"img10.jpg", L"notes.txt", L"wide.png"}},
        SortCase{"negative column sorts by name", -1, false, kFolder,
                 {L"..", L"Beta", L"alpha", L"wide.png", L"notes.txt", L"img10.jpg", L"img2.jpg", L"img1.jpg"}},
        SortCase{"equal areas fall back to the name", 3, true,
                 {{L"b.png", 'f', 1, 1, 20, 5}, {L"a.png", 'f', 1, 1, 10, 10}, {L"c.png", 'f', 1, 1, 100, 1}},
                 {L"a.png", L"b.png", L"c.png"}},
        SortCase{"areas beyond 32 bits compare as 64-bit",
                 3, true,
                 // 65536 x 65537 would wrap to 65536 in 32 bits and sort before 1000 x 1000.
                 {{L"huge.tif", 'f', 0, 0, 65536, 65537}, {L"small.tif", 'f', 0, 0, 1000, 1000}},
                 {L"small.tif", L"huge.tif"}},
        SortCase{"sizes and times beyond 32 bits", 1, true,
                 {{L"a", 'f', 0x100000000ull, 0}, {L"b", 'f', 0xFFFFFFFFull, 0}, {L"c", 'f', ~0ull, 0}},
                 {L"b", L"a", L"c"}},
        SortCase{"rows equal in every respect keep their reading order (ascending)", 1, true,
                 {{L"A.jpg", 'f', 5}, {L"a.jpg", 'f', 5}, {L"b.jpg", 'f', 5}, {L"B.JPG", 'f', 5}},
                 {L"A.jpg", L"a.jpg", L"b.jpg", L"B.JPG"}},
        SortCase{"rows equal in every respect keep their reading order (descending)", 1, false,
                 {{L"A.jpg", 'f', 5}, {L"a.jpg", 'f', 5}, {L"b.jpg", 'f', 5}, {L"B.JPG", 'f', 5}},
                 {L"b.jpg", L"B.JPG", L"A.jpg", L"a.jpg"}},
        // How scripts rank against each other is the locale's business; numbers inside odd
        // names still compare as numbers.
        SortCase{"odd names sort without trouble", 0, true,
                 {{L"日本10.jpg", 'f'}, {L"", 'f'}, {L"日本2.jpg", 'f'}, {L"Ёлка.jpg", 'f'}, {L"10.jpg", 'f'},
                  {L"2.jpg", 'f'}},
                 {L"", L"2.jpg", L"10.jpg", L"Ёлка.jpg", L"日本2.jpg", L"日本10.jpg"}},
        SortCase{"names with characters outside the basic plane", 0, false,
                 {{L"\U0001F600 2.png", 'f'}, {L"\U0001F600 10.png", 'f'}, {L"\U0001F600", 'f'}},
                 {L"\U0001F600 10.png", L"\U0001F600 2.png", L"\U0001F600"}},
        SortCase{"empty list", 1, false, {}, {}}));

// kFolder holds one parent and two folders, so indices 0 to 2 must be exactly those rows, and
// every row after them must be a file.
TEST(SortItems, ParentAndFoldersLeadInEveryColumnAndDirection) {
    for (int column = 0; column < 4; ++column) {
        for (bool ascending : {true, false}) {
            std::vector<ListItem> rows;
            for (const R& r : kFolder) rows.push_back(Make(r));
            SortItems(rows, column, ascending);
            ASSERT_TRUE(rows[0].isParent) << column << ascending;
            EXPECT_TRUE(rows[1].isFolder && rows[2].isFolder) << column << ascending;
            for (size_t i = 3; i < rows.size(); ++i) EXPECT_FALSE(rows[i].isFolder) << column << ascending;
        }
    }
}

// Descending by area, img2 (0 x 0, unknown) comes last. Once it reads 1000 x 1000 its area of
// 1,000,000 beats img10's 10,000, so it moves to index 3, right after "..", Beta and alpha.
TEST(SortItems, UnknownSizesMoveUpWhenTheirInformationArrives) {
    std::vector<ListItem> rows;
    for (const R& r : kFolder) rows.push_back(Make(r));
    SortItems(rows, 3, false);
    EXPECT_EQ(rows.back().name, L"img2.jpg");
    for (ListItem& row : rows) {
        if (row.name == L"img2.jpg") row.width = row.height = 1000;
    }
    SortItems(rows, 3, false);
    EXPECT_EQ(rows[3].name, L"img2.jpg");
}

// Sorting with RowBefore as its comparison needs a strict ordering: no row may precede itself, and
// no two rows may each precede the other.
TEST(RowBefore, IsIrreflexiveAndAsymmetric) {
    std::vector<ListItem> rows;
    for (const R& r : kFolder) rows.push_back(Make(r));
    for (int column = 0; column < 4; ++column) {
        for (bool ascending : {true, false}) {
            for (const ListItem& a : rows) {
                EXPECT_FALSE(RowBefore(a, a, column, ascending));
                for (const ListItem& b : rows) {
                    EXPECT_FALSE(RowBefore(a, b, column, ascending) && RowBefore(b, a, column, ascending));
                }
            }
        }
    }
}

// ---- the logical order as per-name keys ----

bool UnderWine() {
    // Wine's ntdll exports wine_get_version, which the Windows ntdll lacks.
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Names that probe every rule of the logical order: numbers inside names, leading zeros, numbers
// beyond 32 bits, digits against letters and punctuation, letter case, Cyrillic (with Ё), spaces,
// dots, a prefix against a longer name, empty text and characters outside the basic plane.
const std::vector<std::wstring> kTrickyNames = {
    L"img10.jpg", L"img2.jpg", L"IMG1.jpg", L"img01.jpg", L"img001.jpg", L"img1.jpg", L"img1a.jpg", L"img1.JPG",
    L"img", L"im", L"img-2.jpg", L"img_2.jpg", L"img 2.jpg", L"img.2.jpg", L"10", L"9", L"010", L"0", L"",
    L"a4294967296", L"a4294967297", L"a2147483648", L"a2147483647", L"a99999999999999999999", L"a1",
    L"Фото 2.jpg", L"фото 10.jpg", L"Фото10.jpg", L"Ёлка.jpg", L"ёлка 2.jpg", L"Елка.jpg", L"Яблоко",
    L"ямка", L"Жук", L"жук", L"Zebra", L"zebra", L"Äpfel", L"apfel", L"~tmp", L"#1", L"(2)", L"[10]",
    L"\U0001F600 2", L"\U0001F600 10", L"日本2", L"日本10", L"x1y2", L"x1y10", L"x01y2", L"x1.5", L"x1.10"};

// Each name gets a rank, and the ranks must order every pair, a name against itself included,
// exactly as StrCmpLogicalW does. Equal ranks must therefore occur just where the shell function
// returns 0.
TEST(LogicalNameRanks, AgreeWithTheShellComparisonOnEveryPair) {
    std::vector<const std::wstring*> names;
    for (const std::wstring& n : kTrickyNames) names.push_back(&n);
    const std::vector<uint32_t> ranks = LogicalNameRanks(names);
    ASSERT_EQ(ranks.size(), names.size());
    // Under Wine the ranks must come from keys. Elsewhere a fallback to a direct sort is allowed
    // but noted.
    if (UnderWine()) {
        // The key models this runtime's comparison; the shell's function is then only a check.
        EXPECT_TRUE(LastRanksCameFromKeys());
    } else if (!LastRanksCameFromKeys()) {
        std::printf("note: the key does not model this platform's StrCmpLogicalW; its direct sort was used\n");
    }
    for (size_t i = 0; i < names.size(); ++i) {
        for (size_t j = 0; j < names.size(); ++j) {
            const int shell = Sign(StrCmpLogicalW(names[i]->c_str(), names[j]->c_str()));
            // Reduces the ranks to -1, 0 or 1 so they compare with the sign of the shell result.
            const int byRank = ranks[i] < ranks[j] ? -1 : (ranks[i] > ranks[j] ? 1 : 0);
            EXPECT_EQ(byRank, shell) << testing::PrintToString(*names[i]) << " vs " << testing::PrintToString(*names[j]);
        }
    }
}

// Sorting many rows with ties in every column gives exactly what a stable sort by RowBefore (the
// rule with the shell's name comparison) gives, in both directions.
TEST(SortItems, ManyRowsMatchTheRuleWithTheShellComparison) {
    std::vector<ListItem> rows;
    rows.push_back(MakeParentRow());
    // The moduli 7, 3, 11, 5, 4, 6 and 2 make names, folder flags, sizes, times and areas repeat,
    // so ties occur in every column. Odd-numbered rows get height 10; even ones get height 0 and
    // so an unknown area.
    for (int i = 0; i < 1500; ++i) {
        ListItem row;
        const std::wstring& base = kTrickyNames[static_cast<size_t>(i) % kTrickyNames.size()];
        row.name = base + L" " + std::to_wstring(i % 7) + (i % 3 ? L".jpg" : L"");
        row.isFolder = i % 11 == 0;
        row.size = row.isFolder ? 0 : static_cast<uint64_t>(i % 5);
        row.modified = static_cast<uint64_t>(i % 4);
        row.width = static_cast<uint32_t>(i % 6);
        row.height = static_cast<uint32_t>(i % 2 ? 10 : 0);
        rows.push_back(row);
    }
    for (int column = 0; column < 4; ++column) {
        for (bool ascending : {true, false}) {
            // The reference order is std::stable_sort with RowBefore. SortItems must yield the
            // same sequence, row by row.
            std::vector<ListItem> expected = rows;
            std::stable_sort(expected.begin(), expected.end(), [&](const ListItem& a, const ListItem& b) {
                return RowBefore(a, b, column, ascending);
            });
            std::vector<ListItem> actual = rows;
            SortItems(actual, column, ascending);
            ASSERT_EQ(actual.size(), expected.size());
            size_t mismatches = 0;
            for (size_t i = 0; i < actual.size(); ++i) {
                // Rows are told apart by name and size, which is enough to catch a row out of
                // place.
                if (actual[i].name != expected[i].name || actual[i].size != expected[i].size) ++mismatches;
            }
            EXPECT_EQ(mismatches, 0u) << "column " << column << (ascending ? " ascending" : " descending");
        }
    }
}

struct ClickCase {
    SortState before;
    int clicked;
    SortState after;
};

class SortAfterClickTest : public ::testing::TestWithParam<ClickCase> {};

TEST_P(SortAfterClickTest, NextSortState) {
    const ClickCase& c = GetParam();
    const SortState next = SortAfterClick(c.before, c.clicked);
    EXPECT_EQ(next.column, c.after.column);
    EXPECT_EQ(next.ascending, c.after.ascending);
}

// Clicking a new column starts with name (0) ascending and every other column descending. Clicking
// the current column flips its direction. A column outside 0 to 3 leaves the state unchanged.
INSTANTIATE_TEST_SUITE_P(
    Clicks, SortAfterClickTest,
    ::testing::Values(ClickCase{{0, true}, 1, {1, false}},   // "Размер" first time: descending
                      ClickCase{{1, false}, 1, {1, true}},   // again: ascending
                      ClickCase{{1, true}, 1, {1, false}},
                      ClickCase{{1, true}, 0, {0, true}},    // "Имя" first time: ascending
                      ClickCase{{0, true}, 0, {0, false}},
                      ClickCase{{0, false}, 2, {2, false}},
                      ClickCase{{2, true}, 3, {3, false}},
                      ClickCase{{3, false}, 3, {3, true}},
                      ClickCase{{2, true}, 4, {2, true}},    // outside the four columns: nothing
                      ClickCase{{2, false}, -1, {2, false}}));

}  // namespace
