// The back and forward list of the browser as plain logic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main-program/browser/navigation_history.h"

namespace {

using Folders = std::vector<std::wstring>;

}  // namespace

// A new history has no entries, so Back and Forward both return empty optionals, and Index still
// reads 0 even though there is nothing at that position.
TEST(NavigationHistory, StartsEmptyAndGoesNowhere) {
    NavigationHistory h;
    EXPECT_TRUE(h.Entries().empty());
    EXPECT_FALSE(h.Back().has_value());
    EXPECT_FALSE(h.Forward().has_value());
    EXPECT_EQ(h.Index(), 0u);
}

// A repeat is dropped only when it matches the current entry. The match ignores case, Cyrillic
// included. In "a, b, a" the second "a" is kept because "b" is current when it arrives.
TEST(NavigationHistory, VisitsAppendAndTheSameFolderInAnotherCaseIsNotRepeated) {
    struct Case {
        Folders visits;
        Folders entries;
    } cases[] = {
        {{L"C:\\a", L"C:\\b"}, {L"C:\\a", L"C:\\b"}},
        {{L"C:\\a", L"C:\\a"}, {L"C:\\a"}},
        {{L"C:\\Фото", L"c:\\фото"}, {L"C:\\Фото"}},
        {{L"C:\\a", L"C:\\b", L"C:\\a"}, {L"C:\\a", L"C:\\b", L"C:\\a"}},
    };
    for (const Case& c : cases) {
        NavigationHistory h;
        for (const std::wstring& v : c.visits) h.Visit(v);
        EXPECT_EQ(h.Entries(), c.entries);
        // After plain visits the index rests on the newest entry: two kept entries give index 1,
        // one gives 0.
        EXPECT_EQ(h.Index(), c.entries.size() - 1);
    }
}

TEST(NavigationHistory, BackAndForwardWalkTheListAndStopAtItsEnds) {
    NavigationHistory h;
    // Three visits leave the index at 2, the end of the list, so Forward has nowhere to go.
    for (const wchar_t* v : {L"C:\\a", L"C:\\b", L"C:\\c"}) h.Visit(v);
    EXPECT_FALSE(h.Forward().has_value());
    EXPECT_EQ(h.Back().value_or(L""), L"C:\\b");
    EXPECT_EQ(h.Back().value_or(L""), L"C:\\a");
    // At index 0 a failed Back leaves the index where it was.
    EXPECT_FALSE(h.Back().has_value());
    EXPECT_EQ(h.Index(), 0u);
    EXPECT_EQ(h.Forward().value_or(L""), L"C:\\b");
    EXPECT_EQ(h.Forward().value_or(L""), L"C:\\c");
    EXPECT_FALSE(h.Forward().has_value());
    EXPECT_EQ(h.Index(), 2u);
}

TEST(NavigationHistory, AVisitAfterGoingBackDropsWhatLayAhead) {
    NavigationHistory h;
    for (const wchar_t* v : {L"C:\\a", L"C:\\b", L"C:\\c"}) h.Visit(v);
    h.Back();
    h.Back();
    // From index 0, this visit cuts "b" and "c" and then appends "d", giving {a, d} with the index
    // at 1.
    h.Visit(L"C:\\d");
    EXPECT_EQ(h.Entries(), (Folders{L"C:\\a", L"C:\\d"}));
    EXPECT_EQ(h.Index(), 1u);
    EXPECT_FALSE(h.Forward().has_value());
    // Back to the first entry and visiting it again: the entries after it go, it is not doubled.
    h.Back();
    // "c:\A" matches the current "C:\a" once case is ignored, so the visit only cuts "d" and
    // appends nothing.
    h.Visit(L"c:\\A");
    EXPECT_EQ(h.Entries(), (Folders{L"C:\\a"}));
    EXPECT_EQ(h.Index(), 0u);
}
