// File sizes and times as text, in the user's locale of the test world (ru-RU).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "common/text_format.h"

namespace {

// Reads the user's digit-group separator so the expected texts follow the locale, falling back to
// a single space when GetLocaleInfoEx fails and returns 0.
std::wstring UserThousandsSeparator() {
    wchar_t sep[9] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, sep, 9) == 0) return L" ";
    return sep;
}

// Treats the fields as wall-clock time in the current time zone and converts them to UTC, so the
// formatted result should show the same hour and minute; a failed conversion is recorded as a
// non-fatal failure.
FILETIME FromLocal(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
    SYSTEMTIME local = {};
    local.wYear = year;
    local.wMonth = month;
    local.wDay = day;
    local.wHour = hour;
    local.wMinute = minute;
    local.wSecond = second;
    SYSTEMTIME utc = {};
    FILETIME ft = {};
    EXPECT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc));
    EXPECT_TRUE(SystemTimeToFileTime(&utc, &ft));
    return ft;
}

}  // namespace

// Sizes are whole kilobytes rounded up, except 0: 1025 bytes is just over 1 KB and gives 2,
// 1024*999+1 gives 1000 KB, 2^40 bytes gives 2^30 = 1073741824 KB, and UINT64_MAX rounds up to
// 2^54.
TEST(FormatSizeKB, RoundsUpAndGroupsInThrees) {
    const std::wstring s = UserThousandsSeparator();
    struct Case {
        uint64_t bytes;
        std::wstring expected;
    };
    const Case cases[] = {
        {0, L"0 KB"},
        {1, L"1 KB"},
        {1023, L"1 KB"},
        {1024, L"1 KB"},
        {1025, L"2 KB"},
        {1024 * 999, L"999 KB"},
        {1024 * 999 + 1, L"1" + s + L"000 KB"},
        {1536000, L"1" + s + L"500 KB"},
        {1099511627776ull, L"1" + s + L"073" + s + L"741" + s + L"824 KB"},
        // The very top of the range must not wrap round to 0.
        {UINT64_MAX, L"18" + s + L"014" + s + L"398" + s + L"509" + s + L"481" + s + L"984 KB"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatSizeKB(c.bytes), c.expected) << c.bytes;
}

// Two dates in different seasons give the local-to-UTC conversion different daylight offsets; 33
// and 59 appear nowhere else in their dates, so finding them would mean seconds were printed.
TEST(FormatFileTime, ShortDateAndTimeWithoutSeconds) {
    const std::wstring winter = FormatFileTime(FromLocal(2024, 3, 5, 14, 7, 33));
    const std::wstring summer = FormatFileTime(FromLocal(2023, 7, 15, 21, 5, 59));
    ASSERT_FALSE(winter.empty());
    ASSERT_FALSE(summer.empty());
    EXPECT_EQ(winter.find(L"33"), std::wstring::npos);
    EXPECT_EQ(summer.find(L"59"), std::wstring::npos);
    EXPECT_NE(winter.find(L' '), std::wstring::npos);
}

TEST(FormatFileTime, UnconvertibleTimeGivesEmptyText) {
    // Beyond what FileTimeToSystemTime accepts (the top bit set).
    const FILETIME bad = {0xFFFFFFFFu, 0xFFFFFFFFu};
    EXPECT_EQ(FormatFileTime(bad), L"");
}
