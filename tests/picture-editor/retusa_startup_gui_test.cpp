// ZAV Retusa started as a program: with a quoted path holding spaces it opens that picture, with
// no argument its window opens empty; at the end the style templates are written back.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/test_paths.h"
#include "tests/support/wic_fixture.h"
#include "tests/support/window_driver.h"

namespace {

// Key under HKEY_CURRENT_USER where the second test prepares template values and then reads what
// the program wrote on exit; RegCreateKeyExW creates it if it is absent.
constexpr const wchar_t* kKey = L"Software\\ZAV\\Glimra";

// Reads the caption with WM_GETTEXT into a zeroed 256-character buffer, so a longer caption comes
// back cut to 255 characters and a failed read gives an empty string.
std::wstring TitleOf(HWND hwnd) {
    wchar_t text[256] = {};
    SendMessageW(hwnd, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
    return text;
}

// The caption can change after the window first appears, so it is polled through PumpUntil with a
// limit of 15000 instead of being read once.
bool WaitForTitle(HWND hwnd, const std::wstring& title) {
    return PumpUntil([&] { return TitleOf(hwnd) == title; }, 15000);
}

class RetusaStartup : public WicFixture {};

}  // namespace

TEST_F(RetusaStartup, AQuotedPathWithSpacesOpensThatPicture) {
    TempFolder folder;
    // A non-ASCII name with a space checks two things: the quoted argument arrives as one path,
    // and its characters survive.
    const std::wstring path = folder / L"мой снимок.png";
    // 16 x 8 pixels at 4 bytes each is 512 bytes, every one set to 200.
    std::vector<BYTE> px(16 * 8 * 4, 200);
    ASSERT_TRUE(WritePicture(path, GUID_ContainerFormatPng, 16, 8, px));
    // The quotes keep the space from splitting the path into two arguments.
    ChildProgram program(ProgramPath(L"ZAV-Retusa.exe"), L"\"" + path + L"\"");
    ASSERT_TRUE(program.Started());
    HWND window = program.FindWindowOfClass(L"ZAVRetusaWindow", 20000);
    ASSERT_NE(window, nullptr);
    // The expected caption holds only the file name, not the folder.
    EXPECT_TRUE(WaitForTitle(window, L"мой снимок.png — ZAV Retusa")) << TitleOf(window).c_str();
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.Wait(15000), 0);
}

TEST_F(RetusaStartup, WithoutAnArgumentTheWindowOpensEmptyAndTheTemplatesAreWrittenBackAtTheEnd) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The value is removed first, so a value found after exit can only have been written by the
    // program.
    RegDeleteValueW(key, L"EditorFrameMargin");
    // 96 is above 64, which is the case the message on the later check refers to.
    DWORD thickness = 96;
    RegSetValueExW(key, L"EditorThickness", 0, REG_DWORD, reinterpret_cast<BYTE*>(&thickness), sizeof(thickness));

    ChildProgram program(ProgramPath(L"ZAV-Retusa.exe"), L"");
    HWND window = program.FindWindowOfClass(L"ZAVRetusaWindow", 20000);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(TitleOf(window), L"ZAV Retusa");
    RECT r{};
    GetWindowRect(window, &r);
    EXPECT_EQ(r.right - r.left, 1280);
    EXPECT_EQ(r.bottom - r.top, 860);
    PostMessageW(window, WM_CLOSE, 0, 0);
    // The exit code must be 0 before the registry is read, because the templates are written back
    // only at the end.
    EXPECT_EQ(program.Wait(15000), 0);

    DWORD value = 0, size = sizeof(value);
    EXPECT_EQ(RegQueryValueExW(key, L"EditorFrameMargin", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 20u) << "written back at the end";
    size = sizeof(value);
    RegQueryValueExW(key, L"EditorThickness", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    EXPECT_EQ(value, 96u) << "a thickness of the list above 64 is kept";
    RegDeleteValueW(key, L"EditorThickness");  // back to the default for the programs started later
    RegCloseKey(key);
}
