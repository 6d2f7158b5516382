// The clipboard's text and file list through the real clipboard, read back with the plain
// clipboard calls and the shell's own reader of the file list.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/clipboard.h"

namespace {

// Each test gets its own message-only window to pass as the clipboard owner. OpenClipboard ties
// the open clipboard to that window, and TearDown destroys it after the test, so no test shares an
// owner with another.
class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The HWND_MESSAGE parent makes the window message-only, so nothing appears on screen. The
        // built-in STATIC class needs no registration of its own.
        owner_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(owner_, nullptr);
    }
    void TearDown() override { DestroyWindow(owner_); }
    HWND owner_ = nullptr;
};

// Reads CF_UNICODETEXT with the plain clipboard calls, apart from the code under test. If the
// clipboard cannot be opened it gives "<busy>", so a comparison fails and shows why. If no text is
// there it gives an empty string.
std::wstring RawText(HWND owner) {
    std::wstring text;
    if (!OpenClipboard(owner)) return L"<busy>";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (auto* p = static_cast<const wchar_t*>(GlobalLock(data))) {
            // Copies up to the first NUL while the block is locked. The block itself stays with
            // the clipboard and is only unlocked here.
            text = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// The file list as the shell reads it, and the preferred effect.
std::vector<std::wstring> ShellFiles(HWND owner, DWORD& effect) {
    std::vector<std::wstring> files;
    effect = 0;
    if (!OpenClipboard(owner)) return files;
    if (HANDLE drop = GetClipboardData(CF_HDROP)) {
        // The index 0xFFFFFFFF asks DragQueryFileW for the number of files instead of a name.
        const UINT count = DragQueryFileW(static_cast<HDROP>(drop), 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            wchar_t name[1024] = {};
            // Each name is read into a zeroed 1024-character buffer. The shortest test path is far
            // below that length.
            DragQueryFileW(static_cast<HDROP>(drop), i, name, 1024);
            files.push_back(name);
        }
    }
    // The drop effect is a registered format holding one DWORD. When that format is absent, effect
    // keeps the 0 it was given above.
    if (HANDLE data = GetClipboardData(RegisterClipboardFormatW(CFSTR_PREFERREDDROPEFFECT))) {
        if (auto* p = static_cast<const DWORD*>(GlobalLock(data))) {
            effect = *p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return files;
}

TEST_F(ClipboardTest, TextGoesThereAndComesBack) {
    // The list includes a non-ASCII path and an empty string. An empty text must come back as
    // empty, not as a failure.
    for (const std::wstring text : {L"C:\\Фото\\лето 2026.jpg", L"", L"plain"}) {
        ASSERT_TRUE(SetClipboardText(owner_, text));
        EXPECT_EQ(RawText(owner_), text);
        // The string is seeded with "stale", so an empty text proves that the getter overwrote it.
        std::wstring back = L"stale";
        ASSERT_TRUE(GetClipboardText(owner_, back));
        EXPECT_EQ(back, text);
    }
}

TEST_F(ClipboardTest, FilesGoThereAsTheShellReadsThem) {
    const std::vector<std::wstring> files = {L"C:\\Фото\\один.jpg", L"D:\\a folder", L"C:\\x.txt"};
    // Both effects are set in turn, so a getter that always reported one fixed effect would fail
    // on the other.
    for (DWORD effect : {DWORD{DROPEFFECT_COPY}, DWORD{DROPEFFECT_MOVE}}) {
        ASSERT_TRUE(SetClipboardFiles(owner_, files, effect));
        DWORD shellEffect = 0;
        EXPECT_EQ(ShellFiles(owner_, shellEffect), files);
        EXPECT_EQ(shellEffect, effect);
        std::vector<std::wstring> back;
        DWORD backEffect = 0;
        ASSERT_TRUE(GetClipboardFiles(owner_, back, backEffect));
        EXPECT_EQ(back, files);
        EXPECT_EQ(backEffect, effect);
    }
    // Text replaces the files.
    ASSERT_TRUE(SetClipboardText(owner_, L"text"));
    std::vector<std::wstring> back;
    DWORD effect = 0;
    // After text replaces the files, no CF_HDROP is left, so the getter reports failure and leaves
    // the list empty.
    EXPECT_FALSE(GetClipboardFiles(owner_, back, effect));
    EXPECT_TRUE(back.empty());
}

TEST_F(ClipboardTest, FilesWithoutAnEffectCountAsCopied) {
    // Puts a CF_HDROP block on the clipboard by hand, without the preferred-effect format. This
    // checks which effect the getter assumes when none is stored.
    const std::vector<uint8_t> block = BuildDropFiles({L"C:\\one.txt"});
    ASSERT_TRUE(OpenClipboard(owner_));
    EmptyClipboard();
    // After SetClipboardData succeeds, the clipboard owns the moveable block, so the test does not
    // free it.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, block.size());
    memcpy(GlobalLock(memory), block.data(), block.size());
    GlobalUnlock(memory);
    ASSERT_NE(SetClipboardData(CF_HDROP, memory), nullptr);
    CloseClipboard();
    std::vector<std::wstring> back;
    DWORD effect = 0;
    ASSERT_TRUE(GetClipboardFiles(owner_, back, effect));
    EXPECT_EQ(back, std::vector<std::wstring>{L"C:\\one.txt"});
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
}

TEST(DropFiles, TheBlockIsAHeaderAndADoubleNulList) {
    const std::vector<uint8_t> block = BuildDropFiles({L"C:\\a", L"B"});
    // Worked size: "C:\a" is 4 characters plus NUL, which is 5. "B" plus NUL is 2. The final NUL
    // adds 1. That makes 8 wide characters after the header.
    ASSERT_EQ(block.size(), sizeof(DROPFILES) + (5 + 2 + 1) * sizeof(wchar_t));
    DROPFILES header;
    memcpy(&header, block.data(), sizeof(header));
    EXPECT_EQ(header.pFiles, sizeof(DROPFILES));
    EXPECT_TRUE(header.fWide);
    // The bytes after the header are read back as wide characters, two bytes each, with the NULs
    // kept by the explicit length.
    std::wstring names((block.size() - sizeof(DROPFILES)) / 2, L'?');
    memcpy(names.data(), block.data() + sizeof(DROPFILES), names.size() * 2);
    EXPECT_EQ(names, std::wstring(L"C:\\a\0B\0\0", 8));
}

TEST(DropFiles, MalformedBlocksGiveNoFiles) {
    std::vector<uint8_t> good = BuildDropFiles({L"C:\\a", L"C:\\b"});
    EXPECT_EQ(ParseDropFiles(good.data(), good.size()).size(), 2u);
    EXPECT_TRUE(ParseDropFiles(nullptr, 0).empty());
    EXPECT_TRUE(ParseDropFiles(good.data(), sizeof(DROPFILES) - 1).empty());
    // The list cut before its terminating NUL.
    EXPECT_TRUE(ParseDropFiles(good.data(), good.size() - 6).empty());
    // An offset past the block.
    std::vector<uint8_t> bad = good;
    // pFiles is the offset of the name list from the start of the block. Setting it 10 bytes past
    // the end points outside the data.
    reinterpret_cast<DROPFILES*>(bad.data())->pFiles = static_cast<DWORD>(bad.size() + 10);
    EXPECT_TRUE(ParseDropFiles(bad.data(), bad.size()).empty());
    // ANSI names.
    std::vector<uint8_t> ansi(sizeof(DROPFILES));
    reinterpret_cast<DROPFILES*>(ansi.data())->pFiles = sizeof(DROPFILES);
    // The length 15 keeps the embedded NULs. "C:\x.txt" is 8 characters plus NUL, which is 9.
    // "D:\y" adds 4 plus NUL, which is 14. The final NUL makes 15.
    for (char c : std::string("C:\\x.txt\0D:\\y\0\0", 15)) ansi.push_back(static_cast<uint8_t>(c));
    EXPECT_EQ(ParseDropFiles(ansi.data(), ansi.size()), (std::vector<std::wstring>{L"C:\\x.txt", L"D:\\y"}));
}

}  // namespace
