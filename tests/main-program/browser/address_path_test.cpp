// What the address bar makes of typed folder paths.
#include "main-program/browser/address_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ResolveFolderInput, RelativeInputIsTakenFromTheShownFolderAndNormalised) {
    struct Case {
        const wchar_t* text;
        const wchar_t* current;
        const wchar_t* expected;
    };
    const Case cases[] = {
        // Absolute paths keep their spelling; trailing separators go, except on a drive root.
        {L"C:\\Photos", L"D:\\x", L"C:\\Photos"},
        {L"C:\\Photos\\", L"D:\\x", L"C:\\Photos"},
        {L"C:\\Photos\\\\2024\\\\", L"", L"C:\\Photos\\2024"},
        {L"C:\\", L"D:\\x", L"C:\\"},
        {L"C:", L"D:\\x", L"C:\\"},
        {L"c:/Photos/2024/", L"", L"c:\\Photos\\2024"},
        // Relative to the shown folder, not to the process's working folder.
        {L"2024", L"C:\\Photos", L"C:\\Photos\\2024"},
        {L"2024\\", L"C:\\Photos", L"C:\\Photos\\2024"},
        {L".", L"C:\\Photos", L"C:\\Photos"},
        {L".\\", L"C:\\Photos", L"C:\\Photos"},
        {L"..", L"C:\\Photos\\2024", L"C:\\Photos"},
        {L"..\\..\\..", L"C:\\Photos\\2024", L"C:\\"},
        {L"..\\Music\\.\\Rock", L"C:\\Photos", L"C:\\Music\\Rock"},
        {L"2024", L"C:\\", L"C:\\2024"},
        // Root-relative and drive-relative forms.
        {L"\\Windows", L"C:\\Photos", L"C:\\Windows"},
        {L"C:2024", L"C:\\Photos", L"C:\\Photos\\2024"},
        {L"D:2024", L"C:\\Photos", L"D:\\2024"},
        // Blanks and quotes around a pasted path; names lose trailing dots and blanks.
        {L"  \"C:\\Photos\\\"  ", L"", L"C:\\Photos"},
        {L"Отпуск.", L"C:\\Фото", L"C:\\Фото\\Отпуск"},
        // Shares, and the long-path prefix, which is the system's business.
        {L"\\\\server\\share\\a\\", L"C:\\x", L"\\\\server\\share\\a"},
        {L"\\\\server\\share", L"", L"\\\\server\\share"},
        {L"..", L"\\\\server\\share\\a", L"\\\\server\\share"},
        {L"\\\\?\\C:\\Photos\\", L"", L"C:\\Photos"},
        {L"\\\\?\\UNC\\server\\share\\b", L"", L"\\\\server\\share\\b"},
        // Nothing to make a folder of.
        {L"", L"C:\\Photos", L""},
        {L"   ", L"C:\\Photos", L""},
        {L"2024", L"", L""},
        {L"\\Windows", L"", L""},
        {L"\\\\server", L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveFolderInput(c.text, c.current), c.expected) << "text [" << testing::PrintToString(std::wstring(c.text))
                                                                   << "] in [" << testing::PrintToString(std::wstring(c.current)) << "]";
    }
}

TEST(ResolveFolderInput, VeryLongInputIsHandledWhole) {
    std::wstring current = L"C:\\" + std::wstring(200, L'a');
    std::wstring text = std::wstring(200, L'b') + L"\\" + std::wstring(200, L'c') + L"\\";
    EXPECT_EQ(ResolveFolderInput(text, current),
              current + L"\\" + std::wstring(200, L'b') + L"\\" + std::wstring(200, L'c'));
    // Many ".." never climb above the root.
    std::wstring ups;
    for (int i = 0; i < 5000; ++i) ups += L"..\\";
    EXPECT_EQ(ResolveFolderInput(ups, current), L"C:\\");
}

}  // namespace
