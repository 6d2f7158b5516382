// Named a GUI test: the clipboard is shared by the whole desktop, so it never runs beside the others.
// Files on the real clipboard in the shell's format, exchanged with another process: what this
// program puts there another program reads (with the plain clipboard calls), and what another
// program puts there this one pastes. The other program is this test run again as a child.
#include "main-program/file-operations/shell_data.h"

#include <gtest/gtest.h>
#include <ole2.h>
#include <shlobj.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/clipboard.h"
#include "main-program/file-operations/transfer.h"
#include "tests/support/child_run.h"
#include "tests/support/test_paths.h"

namespace {

void Put(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(h, "data", 4, &written, nullptr);
    CloseHandle(h);
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring Env(const wchar_t* name) {
    wchar_t buffer[8192];
    const DWORD n = GetEnvironmentVariableW(name, buffer, 8192);
    return n && n < 8192 ? std::wstring(buffer, n) : std::wstring();
}

std::wstring Joined(const std::vector<std::wstring>& paths) {
    std::wstring s;
    for (const auto& p : paths) s += (s.empty() ? L"" : L"|") + p;
    return s;
}

std::vector<std::wstring> Split(const std::wstring& s) {
    std::vector<std::wstring> parts;
    size_t at = 0;
    while (at <= s.size()) {
        const size_t bar = s.find(L'|', at);
        parts.push_back(s.substr(at, bar == std::wstring::npos ? std::wstring::npos : bar - at));
        if (bar == std::wstring::npos) break;
        at = bar + 1;
    }
    return parts;
}

class OleOn {
public:
    OleOn() { ok_ = SUCCEEDED(OleInitialize(nullptr)); }
    ~OleOn() {
        if (ok_) OleUninitialize();
    }

private:
    bool ok_;
};

// Two files and a folder side by side in one folder.
struct Items {
    TempFolder root;
    std::vector<std::wstring> paths{root / L"снимок.jpg", root / L"b.png", root / L"Альбом"};
    Items() {
        Put(paths[0]);
        Put(paths[1]);
        CreateDirectoryW(paths[2].c_str(), nullptr);
    }
};

TEST(ShellData, TheDataObjectCarriesTheFilesAndThePreferredEffect) {
    OleOn ole;
    Items items;
    Microsoft::WRL::ComPtr<IDataObject> shell = MakeDataObject(items.paths);
    ASSERT_TRUE(shell);
    EXPECT_EQ(FilesOf(shell.Get()), items.paths);
    for (DWORD effect : {DWORD{DROPEFFECT_COPY}, DWORD{DROPEFFECT_MOVE}}) {
        Microsoft::WRL::ComPtr<IDataObject> object = WithPreferredEffect(shell.Get(), effect);
        ASSERT_TRUE(object);
        EXPECT_EQ(PreferredEffectOf(object.Get()), effect);
        EXPECT_EQ(FilesOf(object.Get()), items.paths);
        // The format is offered, so that a flushed clipboard keeps it.
        Microsoft::WRL::ComPtr<IEnumFORMATETC> formats;
        ASSERT_EQ(object->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
        bool hasDrop = false, hasEffect = false;
        FORMATETC f;
        while (formats->Next(1, &f, nullptr) == S_OK) {
            hasDrop |= f.cfFormat == CF_HDROP;
            hasEffect |= f.cfFormat == RegisterClipboardFormatW(CFSTR_PREFERREDDROPEFFECT);
        }
        EXPECT_TRUE(hasDrop);
        EXPECT_TRUE(hasEffect);
    }
    EXPECT_FALSE(MakeDataObject({}));
    EXPECT_FALSE(MakeDataObject({items.root / L"нет\\x.jpg"}));
}

// Run only as the child: reads the clipboard with the plain calls another program would use.
TEST(ShellDataChild, ReadsTheFilesOnTheClipboard) {
    const std::wstring expected = Env(L"ZAV_CLIP_EXPECT");
    if (expected.empty()) GTEST_SKIP() << "run by ShellData tests as another program";
    std::vector<std::wstring> paths;
    DWORD effect = 0;
    ASSERT_TRUE(GetClipboardFiles(nullptr, paths, effect));
    EXPECT_EQ(Joined(paths), expected);
    EXPECT_EQ(std::to_wstring(effect), Env(L"ZAV_CLIP_EFFECT"));
}

// Run only as the child: puts files on the clipboard, the plain way or this program's way, and ends.
TEST(ShellDataChild, PutsFilesOnTheClipboard) {
    const std::wstring files = Env(L"ZAV_CLIP_PUT");
    if (files.empty()) GTEST_SKIP() << "run by ShellData tests as another program";
    const DWORD effect = static_cast<DWORD>(std::stoul(Env(L"ZAV_CLIP_EFFECT")));
    if (Env(L"ZAV_CLIP_WAY") == L"ours") {
        OleOn ole;
        ASSERT_TRUE(PutFilesOnClipboard(Split(files), effect));
    } else {
        ASSERT_TRUE(SetClipboardFiles(nullptr, Split(files), effect));
    }
}

TEST(ShellData, WhatThisProgramPutsAnotherProgramReads) {
    OleOn ole;
    Items items;
    for (DWORD effect : {DWORD{DROPEFFECT_MOVE}, DWORD{DROPEFFECT_COPY}}) {
        ASSERT_TRUE(PutFilesOnClipboard(items.paths, effect));
        EXPECT_EQ(RunTestInChild(L"ShellDataChild.ReadsTheFilesOnTheClipboard",
                                 {L"ZAV_CLIP_EXPECT=" + Joined(items.paths), L"ZAV_CLIP_EFFECT=" + std::to_wstring(effect)},
                                 30000),
                  0)
            << "effect " << effect;
    }
}

TEST(ShellData, WhatAnotherProgramPutsThisProgramPastes) {
    OleOn ole;
    struct Case {
        const wchar_t* way;
        DWORD effect;
    };
    // "ours": the putting program ends right after; the flushed clipboard keeps the data.
    for (const Case& c : {Case{L"plain", DROPEFFECT_MOVE}, Case{L"plain", DROPEFFECT_COPY}, Case{L"ours", DROPEFFECT_MOVE}}) {
        SCOPED_TRACE(c.way);
        Items items;
        const std::wstring target = items.root / L"куда";
        CreateDirectoryW(target.c_str(), nullptr);
        const std::vector<std::wstring> sources{items.paths[0], items.paths[1]};
        ASSERT_EQ(RunTestInChild(L"ShellDataChild.PutsFilesOnTheClipboard",
                                 {L"ZAV_CLIP_PUT=" + Joined(sources), L"ZAV_CLIP_EFFECT=" + std::to_wstring(c.effect),
                                  std::wstring(L"ZAV_CLIP_WAY=") + c.way},
                                 30000),
                  0);
        std::vector<std::wstring> paths;
        DWORD effect = 0;
        ASSERT_TRUE(ReadClipboardFiles(paths, effect));
        EXPECT_EQ(paths, sources);
        EXPECT_EQ(effect, c.effect);

        // The paste: a move takes the files away and empties the clipboard; a copy leaves both.
        const bool move = (effect & 3) == DROPEFFECT_MOVE;
        std::vector<std::wstring> names;
        ASSERT_TRUE(TransferFiles(nullptr, paths, target, move, &names, nullptr));
        if (move) EmptyTheClipboard(nullptr);
        EXPECT_EQ(names, (std::vector<std::wstring>{L"снимок.jpg", L"b.png"}));
        EXPECT_TRUE(Exists(target + L"\\снимок.jpg"));
        EXPECT_EQ(Exists(sources[0]), !move);
        EXPECT_EQ(ReadClipboardFiles(paths, effect), !move);
    }
}

}  // namespace
