// Named a GUI test: the shell shows its progress and questions on the shared desktop.
// Copying and moving real files through the shell: conflicts answered by a scripted decider,
// "-copy" names, cancel, folders merged by the shell, sources of the same name from two folders.
#include "main-program/file-operations/transfer.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/message_box_probe.h"
#include "tests/support/test_paths.h"

namespace {
constexpr int kReplaceSkip = 0, kReplaceReplace = 1, kReplaceSkipAll = 2, kReplaceReplaceAll = 3, kReplaceCancel = 4;
}

namespace {

void Put(const std::wstring& path, const std::string& text) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(h);
}

// The file's text, or "<none>" when it does not exist.
std::string Read(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<none>";
    char buffer[256];
    DWORD read = 0;
    ReadFile(h, buffer, sizeof(buffer), &read, nullptr);
    CloseHandle(h);
    return std::string(buffer, read);
}

std::wstring ParentOf(const std::wstring& p) { return p.substr(0, p.find_last_of(L'\\')); }

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Answers conflicts from a script and records what it was asked.
struct ScriptedDecider {
    std::vector<int> answers;
    struct Asked {
        std::wstring existing, incoming;
        int remaining;
    };
    std::vector<Asked> asked;
    ReplaceDecider Get() {
        return [this](HWND, const std::wstring& existing, const std::wstring& incoming, int remaining) {
            asked.push_back({existing, incoming, remaining});
            return asked.size() <= answers.size() ? answers[asked.size() - 1] : kReplaceCancel;
        };
    }
};

// A source folder with a.jpg, b.jpg, c.jpg and a target folder holding a.jpg, b.jpg of its own.
struct World {
    TempFolder root;
    std::wstring src = root / L"откуда";
    std::wstring dst = root / L"куда";
    World() {
        CreateDirectoryW(src.c_str(), nullptr);
        CreateDirectoryW(dst.c_str(), nullptr);
        for (const wchar_t* n : {L"a.jpg", L"b.jpg", L"c.jpg"}) Put(src + L"\\" + n, "new");
        for (const wchar_t* n : {L"a.jpg", L"b.jpg"}) Put(dst + L"\\" + n, "old");
    }
    std::vector<std::wstring> Sources() const { return {src + L"\\a.jpg", src + L"\\b.jpg", src + L"\\c.jpg"}; }
};

TEST(Transfer, ConflictAnswersDecideWhatIsCopied) {
    struct Case {
        const char* title;
        std::vector<int> answers;
        bool ok;
        std::string a, b, c;  // the target's files afterwards
        std::vector<std::wstring> names;
        size_t asked;
    };
    const Case cases[] = {
        {"replace, skip", {kReplaceReplace, kReplaceSkip}, true, "new", "old", "new", {L"a.jpg", L"c.jpg"}, 2},
        {"skip, replace", {kReplaceSkip, kReplaceReplace}, true, "old", "new", "new", {L"b.jpg", L"c.jpg"}, 2},
        {"replace all", {kReplaceReplaceAll}, true, "new", "new", "new", {L"a.jpg", L"b.jpg", L"c.jpg"}, 1},
        {"skip all", {kReplaceSkipAll}, true, "old", "old", "new", {L"c.jpg"}, 1},
        {"cancel first", {kReplaceCancel}, false, "old", "old", "<none>", {}, 1},
        {"cancel second", {kReplaceReplace, kReplaceCancel}, false, "old", "old", "<none>", {}, 2},
        {"unknown answer", {7}, false, "old", "old", "<none>", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        World w;
        ScriptedDecider decider{c.answers, {}};
        std::vector<std::wstring> names{L"stale"};
        EXPECT_EQ(TransferFiles(nullptr, w.Sources(), w.dst, false, &names, decider.Get()), c.ok);
        EXPECT_EQ(Read(w.dst + L"\\a.jpg"), c.a);
        EXPECT_EQ(Read(w.dst + L"\\b.jpg"), c.b);
        EXPECT_EQ(Read(w.dst + L"\\c.jpg"), c.c);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(decider.asked.size(), c.asked);
        for (const wchar_t* n : {L"a.jpg", L"b.jpg", L"c.jpg"}) EXPECT_EQ(Read(w.src + L"\\" + n), "new");  // a copy
    }
}

TEST(Transfer, TheDialogIsToldBothFilesAndTheRemainingCount) {
    World w;
    ScriptedDecider decider{{kReplaceSkip, kReplaceSkip}, {}};
    EXPECT_EQ(CountConflicts(w.Sources(), w.dst), 2);
    TransferFiles(nullptr, w.Sources(), w.dst, false, nullptr, decider.Get());
    ASSERT_EQ(decider.asked.size(), 2u);
    EXPECT_EQ(decider.asked[0].existing, w.dst + L"\\a.jpg");
    EXPECT_EQ(decider.asked[0].incoming, w.src + L"\\a.jpg");
    EXPECT_EQ(decider.asked[0].remaining, 2);
    EXPECT_EQ(decider.asked[1].remaining, 1);
}

TEST(Transfer, MoveTakesTheFilesAwayAndCopiesIntoTheSameFolderGetNewNames) {
    World w;
    std::vector<std::wstring> names;
    ScriptedDecider decider{{kReplaceReplaceAll}, {}};
    ASSERT_TRUE(TransferFiles(nullptr, w.Sources(), w.dst, true, &names, decider.Get()));
    for (const wchar_t* n : {L"a.jpg", L"b.jpg", L"c.jpg"}) {
        EXPECT_FALSE(Exists(w.src + L"\\" + n)) << n;
        EXPECT_EQ(Read(w.dst + L"\\" + n), "new") << n;
    }

    // Copies into the folder the files lie in: "-copy", then "-copy-2"; a folder and a dot file.
    CreateDirectoryW((w.dst + L"\\Photos").c_str(), nullptr);
    Put(w.dst + L"\\Photos\\inside.txt", "in");
    Put(w.dst + L"\\.gitignore", "ignore");
    const std::vector<std::wstring> same{w.dst + L"\\a.jpg", w.dst + L"\\Photos", w.dst + L"\\.gitignore"};
    ASSERT_TRUE(TransferFiles(nullptr, same, w.dst, false, &names, nullptr));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a-copy.jpg", L"Photos-copy", L".gitignore-copy"}));
    EXPECT_EQ(Read(w.dst + L"\\a-copy.jpg"), "new");
    EXPECT_EQ(Read(w.dst + L"\\Photos-copy\\inside.txt"), "in");
    EXPECT_EQ(Read(w.dst + L"\\.gitignore-copy"), "ignore");
    ASSERT_TRUE(TransferFiles(nullptr, {w.dst + L"\\a.jpg"}, w.dst, false, &names, nullptr));
    EXPECT_EQ(names, std::vector<std::wstring>{L"a-copy-2.jpg"});
    EXPECT_EQ(Read(w.dst + L"\\a-copy-2.jpg"), "new");

    // Moving files into their own folder does nothing and names them.
    EXPECT_FALSE(TransferFiles(nullptr, {w.dst + L"\\a.jpg"}, w.dst, true, &names, nullptr));
    EXPECT_EQ(names, std::vector<std::wstring>{L"a.jpg"});
    EXPECT_EQ(Read(w.dst + L"\\a.jpg"), "new");
}

TEST(Transfer, AFolderOfAnExistingNameIsMergedByTheShell) {
    World w;
    CreateDirectoryW((w.src + L"\\Альбом").c_str(), nullptr);
    Put(w.src + L"\\Альбом\\new.txt", "n");
    CreateDirectoryW((w.dst + L"\\Альбом").c_str(), nullptr);
    Put(w.dst + L"\\Альбом\\old.txt", "o");
    std::vector<std::wstring> names;
    ScriptedDecider decider;
    // The shell may ask before merging into an existing folder (its own question, answered yes).
    // Copied, not moved: the test runtime's shell moves nothing onto an existing folder.
    MessageBoxProbe shellQuestion(IDYES);
    ASSERT_TRUE(TransferFiles(nullptr, {w.src + L"\\Альбом", w.src + L"\\c.jpg"}, w.dst, false, &names, decider.Get()));
    shellQuestion.Seen();
    EXPECT_TRUE(decider.asked.empty());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Альбом", L"c.jpg"}));
    EXPECT_EQ(Read(w.dst + L"\\Альбом\\new.txt"), "n");
    EXPECT_EQ(Read(w.dst + L"\\Альбом\\old.txt"), "o");
    EXPECT_EQ(Read(w.dst + L"\\c.jpg"), "new");
}

TEST(Transfer, TwoSourcesOfOneNameNeverOverwriteEachOther) {
    TempFolder root;
    const std::wstring one = root / L"one", two = root / L"two", dst = root / L"dst";
    for (const auto& f : {one, two, dst}) CreateDirectoryW(f.c_str(), nullptr);
    Put(one + L"\\x.jpg", "first");
    Put(two + L"\\x.jpg", "second");
    const std::vector<std::wstring> sources{one + L"\\x.jpg", two + L"\\x.jpg"};
    EXPECT_EQ(CountConflicts(sources, dst), 1);

    struct Case {
        int answer;
        std::string inTarget, leftInOne, leftInTwo;
    };
    for (const Case& c : {Case{kReplaceSkip, "first", "<none>", "second"}, Case{kReplaceReplace, "second", "first", "<none>"}}) {
        SCOPED_TRACE(c.answer);
        DeleteFileW((dst + L"\\x.jpg").c_str());
        Put(one + L"\\x.jpg", "first");
        Put(two + L"\\x.jpg", "second");
        ScriptedDecider decider{{c.answer}, {}};
        std::vector<std::wstring> names;
        ASSERT_TRUE(TransferFiles(nullptr, sources, dst, true, &names, decider.Get()));
        ASSERT_EQ(decider.asked.size(), 1u);
        EXPECT_EQ(decider.asked[0].existing, one + L"\\x.jpg");
        EXPECT_EQ(decider.asked[0].incoming, two + L"\\x.jpg");
        EXPECT_EQ(names, std::vector<std::wstring>{L"x.jpg"});
        EXPECT_EQ(Read(dst + L"\\x.jpg"), c.inTarget);
        EXPECT_EQ(Read(one + L"\\x.jpg"), c.leftInOne);  // the source that was not moved stays
        EXPECT_EQ(Read(two + L"\\x.jpg"), c.leftInTwo);
    }
}

TEST(Transfer, BadInputStopsBeforeAnyFileIsTouched) {
    World w;
    std::vector<std::wstring> names;
    EXPECT_FALSE(TransferFiles(nullptr, {}, w.dst, false, &names, nullptr));

    // A path too long for the shell: nothing is copied, not even the files that would fit.
    const std::wstring deep = w.src + L"\\" + std::wstring(120, L'd') + L"\\" + std::wstring(120, L'e');
    std::vector<std::wstring> sources{w.src + L"\\c.jpg"};
    CreateDirectoryW(ParentOf(deep).c_str(), nullptr);
    if (CreateDirectoryW(deep.c_str(), nullptr)) {
        Put(deep + L"\\long-name.jpg", "long");
        sources.push_back(deep + L"\\long-name.jpg");
        MessageBoxProbe probe(IDOK);
        EXPECT_FALSE(TransferFiles(nullptr, sources, w.dst, true, &names, nullptr));
        const MessageBoxSeen seen = probe.Seen();
        EXPECT_TRUE(seen.appeared);
        EXPECT_NE(seen.text.find(L"«long-name.jpg»"), std::wstring::npos) << seen.text;
        EXPECT_EQ(seen.caption, L"ZAV Glimra");
        EXPECT_EQ(Read(w.src + L"\\c.jpg"), "new");
        EXPECT_FALSE(Exists(w.dst + L"\\c.jpg"));
    } else {
        ADD_FAILURE() << "could not make a folder with a long name";
    }

    // A folder whose deepest file fits where it lies but not where it would go: nothing is copied,
    // and the message names that file.
    {
        const std::wstring album = w.src + L"\\альбом";
        const std::wstring inner = album + L"\\" + std::wstring(100, L'f');
        const std::wstring distant = w.dst + L"\\" + std::wstring(60, L'g');
        CreateDirectoryW(album.c_str(), nullptr);
        CreateDirectoryW(distant.c_str(), nullptr);
        ASSERT_TRUE(CreateDirectoryW(inner.c_str(), nullptr));
        // The file's path is 259 characters here, the most the shell takes; under `distant` it grows.
        ASSERT_LT(inner.size() + 1 + 8, 259u) << "the test folder's path is too long for this case";
        const std::wstring deepName = std::wstring(259 - (inner.size() + 1) - 4, L'h') + L".jpg";
        Put(inner + L"\\" + deepName, "deep");
        Put(album + L"\\a.jpg", "a");
        EXPECT_EQ(FirstPathTooLongInside(album, w.dst + L"\\альбом"), L"");
        EXPECT_EQ(FirstPathTooLongInside(album, distant + L"\\альбом"), inner + L"\\" + deepName);
        EXPECT_EQ(FirstPathTooLongInside(album, distant + L"\\альбом", 1), L"") << "the walk stops at its bound";
        MessageBoxProbe probe(IDOK);
        EXPECT_FALSE(TransferFiles(nullptr, {album}, distant, false, &names, nullptr));
        const MessageBoxSeen seen = probe.Seen();
        EXPECT_NE(seen.text.find(L"«" + deepName + L"»"), std::wstring::npos);
        EXPECT_FALSE(Exists(distant + L"\\альбом"));
        // Merged into a folder of the same name by the shell: checked the same way.
        CreateDirectoryW((distant + L"\\альбом").c_str(), nullptr);
        MessageBoxProbe merged(IDOK);
        EXPECT_FALSE(TransferFiles(nullptr, {album}, distant, true, &names, nullptr));
        EXPECT_TRUE(merged.Seen().appeared);
        EXPECT_FALSE(Exists(distant + L"\\альбом\\a.jpg"));
        EXPECT_TRUE(Exists(album + L"\\a.jpg"));
    }

    // A target folder that is gone, a source that is gone.
    {
        MessageBoxProbe probe(IDOK);
        EXPECT_FALSE(TransferFiles(nullptr, {w.src + L"\\c.jpg"}, w.root / L"нет", false, &names, nullptr));
        EXPECT_NE(probe.Seen().text.find(L"не найдена"), std::wstring::npos);
        EXPECT_FALSE(Exists(w.root / L"нет"));
    }
    {
        MessageBoxProbe probe(IDOK);
        EXPECT_FALSE(TransferFiles(nullptr, {w.src + L"\\исчез.jpg"}, w.dst, true, &names, nullptr));
        EXPECT_NE(probe.Seen().text.find(L"«исчез.jpg» не найден"), std::wstring::npos);
    }
    // A vanished source among present ones is left out.
    ASSERT_TRUE(TransferFiles(nullptr, {w.src + L"\\исчез.jpg", w.src + L"\\c.jpg"}, w.dst, false, &names, nullptr));
    EXPECT_EQ(names, std::vector<std::wstring>{L"c.jpg"});
}

}  // namespace
