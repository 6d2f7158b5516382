// Paths as text: the part below a folder and the lower-case form cache keys are made from.
#include <gtest/gtest.h>

#include <string>

#include "common/path_text.h"

TEST(PathText, PathBelowAFolder) {
    struct Case {
        const wchar_t* folder;
        const wchar_t* path;
        const wchar_t* below;
    } cases[] = {
        {L"C:\\cache\\book", L"C:\\cache\\book\\page1.jpg", L"page1.jpg"},
        {L"C:\\cache\\book", L"c:\\CACHE\\Book\\sub\\page3.jpg", L"sub\\page3.jpg"},  // case ignored
        {L"C:\\cache\\book", L"C:\\cache\\bookshelf\\a.jpg", L""},                  // a longer sibling name
        {L"C:\\cache\\book", L"C:\\cache\\book", L""},                              // the folder itself
        {L"C:\\cache\\book", L"C:\\cache\\book\\", L""},
        {L"C:\\cache\\book", L"D:\\other\\a.jpg", L""},
        {L"C:\\cache\\book", L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(PathBelow(c.folder, c.path), c.below) << c.path;
}

TEST(PathText, LowerCaseUnitsKeepsTheLength) {
    EXPECT_EQ(LowerCaseUnits(L"C:\\Фото\\ÉTÉ.JPG"), L"c:\\фото\\été.jpg");
    const std::wstring pair = L"A\U0001F600B";
    EXPECT_EQ(LowerCaseUnits(pair).size(), pair.size());
    EXPECT_EQ(LowerCaseUnits(L""), L"");
}
