// The plain rules of the attributes dialog: start states of the boxes, the value written for an
// item, and the texts.
#include "main-program/file-operations/attributes_dialog.h"

#include <gtest/gtest.h>

namespace {

constexpr int U = BST_UNCHECKED;
constexpr int C = BST_CHECKED;
constexpr int G = BST_INDETERMINATE;

TEST(AttributeBoxes, AreTheFourShownAttributesInOrder) {
    ASSERT_EQ(kAttributeBoxes.size(), 4u);
    EXPECT_EQ(kAttributeBoxes[0].id, 110);
    EXPECT_STREQ(kAttributeBoxes[0].label, L"Только чтение");
    EXPECT_EQ(kAttributeBoxes[0].bit, 0x1u);
    EXPECT_EQ(kAttributeBoxes[1].id, 111);
    EXPECT_STREQ(kAttributeBoxes[1].label, L"Скрытый");
    EXPECT_EQ(kAttributeBoxes[1].bit, 0x2u);
    EXPECT_EQ(kAttributeBoxes[2].id, 112);
    EXPECT_STREQ(kAttributeBoxes[2].label, L"Системный");
    EXPECT_EQ(kAttributeBoxes[2].bit, 0x4u);
    EXPECT_EQ(kAttributeBoxes[3].id, 113);
    EXPECT_STREQ(kAttributeBoxes[3].label, L"Архивный");
    EXPECT_EQ(kAttributeBoxes[3].bit, 0x20u);
}

TEST(StartBoxState, FollowsTheItemsThatCouldBeRead) {
    struct Case {
        std::vector<DWORD> attributes;
        DWORD bit;
        int expected;
    } cases[] = {
        {{}, 0x1, U},                       // nothing readable: unchecked
        {{0x20}, 0x1, U},                   // one item without the bit
        {{0x21}, 0x1, C},                   // one item with it
        {{0x22, 0x20}, 0x2, G},             // one hidden, one not
        {{0x2, 0x12, 0x6}, 0x2, C},         // all hidden (a folder among them)
        {{0x80, 0x80, 0x80}, 0x20, U},      // normal files: no archive bit
        {{0x4, 0x80, 0x80, 0x80}, 0x4, G},  // one system file among four
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StartBoxState(c.attributes, c.bit), c.expected)
            << "bit " << c.bit << " over " << c.attributes.size() << " items";
    }
}

TEST(NewAttributes, ChangesOnlyTheShownBitsAndKeepsTheRestOfTheMask) {
    struct Case {
        DWORD current;
        std::array<int, 4> boxes;  // read-only, hidden, system, archive
        DWORD expected;
    } cases[] = {
        {0x21, {U, U, U, C}, 0x20},        // read-only cleared
        {0x20, {C, C, C, C}, 0x27},        // all set
        {0x20, {U, U, U, U}, 0x0},         // all cleared: written as the normal attribute
        {0x22, {G, G, G, G}, 0x22},        // third state keeps every bit
        {0x02, {U, G, U, U}, 0x02},        // hidden kept, the others cleared
        {0x10, {U, C, U, U}, 0x02},        // a folder: the directory bit is never written
        {0x80020, {U, U, U, C}, 0x80020},  // pinned stays
        {0x100021, {U, U, U, C}, 0x100020},  // unpinned stays while read-only goes
        {0x3100, {U, U, U, U}, 0x3100},    // temporary, offline, not content-indexed stay
        {0x400 | 0x800 | 0x20, {U, U, U, G}, 0x20},  // reparse point and compressed are not written
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NewAttributes(c.current, c.boxes), c.expected) << std::hex << "current 0x" << c.current;
    }
    EXPECT_EQ(kAttributesKeptMask, 0x183127u);
}

TEST(AttributesToWrite, ZeroBecomesTheNormalAttribute) {
    EXPECT_EQ(AttributesToWrite(0), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(AttributesToWrite(0x21), 0x21u);
    EXPECT_EQ(AttributesToWrite(0x80000), 0x80000u);
}

TEST(AttributesTexts, HeadingNoteAndFailureReport) {
    EXPECT_EQ(AttributesHeading({L"C:\\photos\\снимок 1.jpg"}), L"снимок 1.jpg");
    EXPECT_EQ(AttributesHeading({L"C:\\a.jpg", L"C:\\b.jpg", L"C:\\c"}), L"Выбрано файлов: 3");
    EXPECT_STREQ(kAttributesMixedNote,
                 L"Серый флажок — у выбранных файлов по-разному; такой атрибут останется как есть.");
    EXPECT_EQ(AttributesFailureText(1),
              L"Не удалось изменить атрибуты у файлов: 1.\nВозможно, нет прав на запись или файл занят другой "
              L"программой.");
    EXPECT_EQ(AttributesFailureText(12).substr(0, 42), L"Не удалось изменить атрибуты у файлов: 12.");
    EXPECT_EQ(AttributesDialogHeight(false), 212);
    EXPECT_EQ(AttributesDialogHeight(true), 256);
}

}  // namespace
