// The batch rename's names: the pattern, find-and-replace, letter case, duplicates and the checks
// made before any file moves, over plain data and over a real folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "main-program/batch-tools/rename/rename_names.h"
#include "tests/support/test_paths.h"

namespace {

// Checks the batch rename's naming functions against tables of inputs and expected results:
// pattern expansion, replace-all, letter case, whole names per path, duplicate detection, and the
// checks on single names and on full sets of targets. Each table loops with EXPECT, so every
// failing case is reported with its input streamed after it. Later tests feed ComputeNewNames
// results into HasDuplicateTargets. The target checks run once with an existence lambda over a
// fixed set of paths and once against a temporary folder holding real files and a subfolder.
TEST(RenamePattern, ExpandsStemAndPaddedNumbers) {
    struct Case {
        std::wstring pattern, stem;
        long long number;
        std::wstring expected;
    };
    // ### pads 7 to 007, but ## with 1234 keeps all four digits, so the # count is a minimum
    // width; each * inserts the stem; a pattern with neither # nor * comes back unchanged.
    const Case cases[] = {
        {L"Фото_###", L"x", 7, L"Фото_007"},
        {L"*-#", L"IMG", 12, L"IMG-12"},
        {L"##", L"a", 1234, L"1234"},
        {L"*_*", L"ab", 1, L"ab_ab"},
        {L"#-##", L"", 5, L"5-05"},
        {L"без номера", L"a", 3, L"без номера"},
        {L"", L"a", 3, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandRenamePattern(c.pattern, c.stem, c.number), c.expected) << c.pattern;
}

TEST(RenamePattern, ReplacesEveryOccurrenceAfterEachInsertion) {
    // Replacing a with aa in aaa gives six a's, so the scan resumes after each inserted text
    // instead of matching inside it, which would never finish.
    EXPECT_EQ(ReplaceAllOccurrences(L"aaa", L"a", L"aa"), L"aaaaaa");
    // Matching is case-sensitive: the lowercase img is left alone.
    EXPECT_EQ(ReplaceAllOccurrences(L"IMG_img_IMG", L"IMG", L"Фото"), L"Фото_img_Фото");
    // An empty search string leaves the text unchanged.
    EXPECT_EQ(ReplaceAllOccurrences(L"abc", L"", L"x"), L"abc");
    EXPECT_EQ(ReplaceAllOccurrences(L"abab", L"ab", L""), L"");
}

TEST(RenamePattern, LetterCaseModes) {
    struct Case {
        std::wstring text;
        int mode;
        std::wstring expected;
    };
    // Mode 0 keeps the text, 1 lowers, 2 raises, and 3 capitalises each word and lowers the rest,
    // so .JPG becomes .Jpg and the x after 2 stays lowercase; the unknown mode 9 leaves the text
    // as given.
    const Case cases[] = {
        {L"My photo.JPG", 0, L"My photo.JPG"},
        {L"Моё ФОТО", 1, L"моё фото"},
        {L"моё фото", 2, L"МОЁ ФОТО"},
        {L"my photo", 3, L"My Photo"},
        {L".JPG", 3, L".Jpg"},
        {L"мОЁ-фото_2x", 3, L"Моё-Фото_2x"},
        {L"abc", 9, L"abc"},
    };
    for (const Case& c : cases) EXPECT_EQ(ApplyRenameCase(c.text, c.mode), c.expected) << c.text << L" " << c.mode;
}

TEST(RenameNames, ComputedForEachFileInOrder) {
    struct Case {
        RenameOptions options;
        std::vector<std::wstring> paths, expected;
    };
    // Numbers rise by one per file in input order, and the extension after the last dot is kept
    // but goes through the same case mode, as My Photo.Jpg shows with the pattern off.
    const Case cases[] = {
        {{true, L"Фото_###", L"", L"", 0, 7}, {L"C:\\a\\x.jpg", L"C:\\a\\y.png"}, {L"Фото_007.jpg", L"Фото_008.png"}},
        {{true, L"*-#", L"", L"", 0, 12}, {L"C:\\IMG.jpg"}, {L"IMG-12.jpg"}},
        {{true, L"##", L"", L"", 0, 1234}, {L"C:\\a.jpg"}, {L"1234.jpg"}},
        {{false, L"##", L"", L"", 3, 1}, {L"C:\\my photo.JPG"}, {L"My Photo.Jpg"}},
        // Start 0 numbers from 1; no dot: no extension; the last dot splits.
        {{true, L"#_*", L"", L"", 0, 0}, {L"C:\\f\\README", L"C:\\f\\a.tar.gz"}, {L"1_README", L"2_a.tar.gz"}},
        // Find-and-replace acts on the stem only, before the pattern.
        {{true, L"*_#", L"jpg", L"pic", 2, 1}, {L"D:\\jpg.jpg"}, {L"PIC_1.JPG"}},
        // An empty pattern leaves the stem as found.
        {{true, L"", L"a", L"b", 0, 1}, {L"C:\\aa.jpg"}, {L"bb.jpg"}},
        // a ↔ b by find-and-replace.
        {{false, L"", L"a", L"b", 0, 1}, {L"C:\\a.jpg"}, {L"b.jpg"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ComputeNewNames(c.paths, c.options), c.expected) << c.paths[0];
}

TEST(RenameNames, DuplicatesIgnoreCaseAndCountEachFolder) {
    // Фото.jpg and ФОТО.JPG differ only in case and count as one name.
    EXPECT_TRUE(HasDuplicateTargets({L"C:\\f\\a.jpg", L"C:\\f\\b.jpg"}, {L"Фото.jpg", L"ФОТО.JPG"}));
    EXPECT_FALSE(HasDuplicateTargets({L"C:\\f\\a.jpg", L"C:\\f\\b.jpg"}, {L"Фото_1.jpg", L"Фото_2.jpg"}));
    // The same name in two folders is no collision.
    EXPECT_FALSE(HasDuplicateTargets({L"C:\\f\\a.jpg", L"C:\\g\\b.jpg"}, {L"Фото.jpg", L"Фото.jpg"}));
    // Pattern without "#" on two files gives one name twice; with "*" and nothing else, none.
    const std::vector<std::wstring> paths{L"C:\\f\\a.jpg", L"C:\\f\\b.jpg", L"C:\\f\\c.jpg"};
    // All three files get Фото.jpg, while * alone keeps each distinct stem.
    EXPECT_TRUE(HasDuplicateTargets(paths, ComputeNewNames(paths, {true, L"Фото", L"", L"", 0, 1})));
    EXPECT_FALSE(HasDuplicateTargets(paths, ComputeNewNames(paths, {true, L"*", L"", L"", 0, 1})));
}

TEST(RenameChecks, RefusedNamesGiveTheirReason) {
    struct Case {
        std::wstring name, reasonPart;  // empty reasonPart: the name is accepted
    };
    // Reserved device names are refused whatever follows the first dot, even after a space as in
    // CON .jpg, while COM0, COM10 and CONSOLE pass, as does a name that starts with a dot.
    const Case cases[] = {
        {L"", L"пустым"},
        {L"a\\b.jpg", L"символы"}, {L"a/b.jpg", L"символы"}, {L"a:b.jpg", L"символы"}, {L"a*.jpg", L"символы"},
        {L"a?.jpg", L"символы"}, {L"a\".jpg", L"символы"}, {L"a<.jpg", L"символы"}, {L"a>.jpg", L"символы"},
        {L"a|.jpg", L"символы"},
        {L"a.", L"точкой или пробелом"}, {L"a.jpg ", L"точкой или пробелом"},
        {L"CON", L"зарезервировано"}, {L"con.jpg", L"зарезервировано"}, {L"Nul.tar.gz", L"зарезервировано"},
        {L"PRN", L"зарезервировано"}, {L"aux.txt", L"зарезервировано"}, {L"COM1.jpg", L"зарезервировано"},
        {L"lpt9", L"зарезервировано"}, {L"CON .jpg", L"зарезервировано"},
        {L"COM0.jpg", L""}, {L"COM10.jpg", L""}, {L"CONSOLE.jpg", L""}, {L"Фото_001.jpg", L""}, {L".hidden", L""},
    };
    for (const Case& c : cases) {
        const std::wstring reason = RenameNameProblem(c.name);
        if (c.reasonPart.empty()) {
            EXPECT_EQ(reason, L"") << c.name;
        } else {
            EXPECT_NE(reason.find(c.reasonPart), std::wstring::npos) << c.name << L" → " << reason;
        }
    }
}

TEST(RenameChecks, ExistingNamesOutsideTheSelectionAreRefused) {
    const std::set<std::wstring> present{L"C:\\f\\a.jpg", L"C:\\f\\b.jpg", L"C:\\f\\taken.jpg"};
    // Existence is answered from the set, so the check sees exactly these three paths.
    auto exists = [&](const std::wstring& p) { return present.count(p) > 0; };
    const std::vector<std::wstring> paths{L"C:\\f\\a.jpg", L"C:\\f\\b.jpg"};
    // A swap among the selected files is allowed.
    EXPECT_EQ(RenameTargetProblem(paths, {L"b.jpg", L"a.jpg"}, exists), L"");
    EXPECT_EQ(RenameTargetProblem(paths, {L"c.jpg", L"d.jpg"}, exists), L"");
    // taken.jpg exists but is not one of the selected sources, so it is refused and the message
    // quotes the name.
    const std::wstring taken = RenameTargetProblem(paths, {L"c.jpg", L"taken.jpg"}, exists);
    EXPECT_NE(taken.find(L"«taken.jpg» уже есть"), std::wstring::npos) << taken;
    // Targets equal up to case give exactly the shared duplicates text.
    EXPECT_EQ(RenameTargetProblem(paths, {L"c.jpg", L"C.JPG"}, exists), kRenameDuplicatesText);
    // Each target also goes through the single-name checks, so a reserved name is refused here.
    EXPECT_NE(RenameTargetProblem(paths, {L"c.jpg", L"nul.jpg"}, exists), L"");
}

TEST(RenameChecks, RealFolderEntriesCount) {
    TempFolder folder;
    for (const wchar_t* name : {L"a.jpg", L"b.jpg", L"other.jpg"}) {
        // CREATE_NEW fails on an existing file, so the assert also proves the folder started
        // empty; the handle is closed at once, leaving an empty file.
        HANDLE h = CreateFileW((folder / name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
    }
    ASSERT_TRUE(CreateDirectoryW((folder / L"sub").c_str(), nullptr));
    const std::vector<std::wstring> paths{folder / L"a.jpg", folder / L"b.jpg"};
    EXPECT_EQ(RenameTargetProblem(paths, {L"b.jpg", L"a.jpg"}), L"");
    // On disk, OTHER.jpg collides with other.jpg despite the case difference.
    EXPECT_NE(RenameTargetProblem(paths, {L"OTHER.jpg", L"a.jpg"}), L"");
    // A subfolder's name counts as taken, just as a file's does.
    EXPECT_NE(RenameTargetProblem(paths, {L"x.jpg", L"sub"}), L"");
}

}  // namespace
