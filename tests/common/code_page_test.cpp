// The ANSI code page of locales and of the system locale.
#include <gtest/gtest.h>
#include <windows.h>

#include "common/code_page.h"

namespace {

// Unknown and empty locale names give 0 rather than a fallback page. Different locales may share
// one page, as ru-RU and uk-UA both give 1251.
TEST(AnsiCodePageOfLocale, KnownLocales) {
    struct Case {
        const wchar_t* locale;
        UINT codePage;
    } cases[] = {
        {L"ru-RU", 1251}, {L"uk-UA", 1251}, {L"en-US", 1252}, {L"de-DE", 1252}, {L"ja-JP", 932},
        {L"el-GR", 1253}, {L"xx-NOPE", 0},  {L"", 0},
    };
    // The locale name is streamed on failure, so the failing row is named.
    for (const Case& c : cases) EXPECT_EQ(AnsiCodePageOfLocale(c.locale), c.codePage) << c.locale;
    EXPECT_EQ(AnsiCodePageOfLocale(nullptr), 0u);
}

TEST(SystemAnsiCodePage, IsTheSystemLocalesOwn) {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    ASSERT_GT(GetSystemDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH), 0);
    const UINT expected = AnsiCodePageOfLocale(name);
    // The expected value falls back to GetACP when the locale lookup gives 0. Either way, the
    // check after it requires a nonzero page.
    EXPECT_EQ(SystemAnsiCodePage(), expected ? expected : GetACP()) << name;
    EXPECT_NE(SystemAnsiCodePage(), 0u);
}

}  // namespace
