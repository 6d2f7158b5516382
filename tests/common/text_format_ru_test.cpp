// Sizes and times as a Russian user sees them. Kept in a program of its own: outside a ru-RU
// user locale the cases are skipped and the run reports this program as skipped, not passed.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "common/text_format.h"

namespace {

bool UserLocaleIs(const wchar_t* name) {
    wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
    return GetUserDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH) > 0 && _wcsicmp(locale, name) == 0;
}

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

TEST(FormatSizeKB, RussianUserGetsANoBreakSpace) {
    if (!UserLocaleIs(L"ru-RU")) GTEST_SKIP() << "the user locale is not ru-RU";
    EXPECT_EQ(FormatSizeKB(1536000), L"1\u00A0500 KB");
}

TEST(FormatFileTime, RussianShortDateAndTimeWithoutSeconds) {
    if (!UserLocaleIs(L"ru-RU")) GTEST_SKIP() << "the user locale is not ru-RU";
    EXPECT_EQ(FormatFileTime(FromLocal(2024, 3, 5, 14, 7, 33)), L"05.03.2024 14:07");
    EXPECT_EQ(FormatFileTime(FromLocal(2023, 7, 15, 21, 5, 59)), L"15.07.2023 21:05");
}

}  // namespace
