// Renaming real files through temporary names: exchanges, names taken meanwhile, files that cannot
// move, and the message the user reads.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "main-program/batch-tools/rename/two_phase_rename.h"
#include "tests/support/test_paths.h"

namespace {

// Each file is written with its index as its text, so reading after[k] back as k proves the
// content followed its new name. A swap or a rotation cannot be done by one direct rename per
// file, because every target name is still held by another file at that moment.
TEST(TwoPhaseRename, FilesTakeTheirNewNamesEvenWhenExchanging) {
    struct Case {
        std::vector<std::wstring> before, after;  // file k holds the text "k"
    };
    const Case cases[] = {
        {{L"a.jpg", L"b.jpg"}, {L"b.jpg", L"a.jpg"}},                            // a ↔ b
        {{L"a.jpg", L"b.jpg", L"c.jpg"}, {L"b.jpg", L"c.jpg", L"a.jpg"}},        // a rotation
        {{L"a.jpg", L"b.jpg", L"c.jpg"}, {L"a.jpg", L"b.jpg", L"c.jpg"}},        // unchanged names
        {{L"x.jpg", L"Фото.JPG"}, {L"X.JPG", L"Фото_001.jpg"}},                  // case only, Cyrillic
    };
    for (const Case& c : cases) {
        // A fresh folder for each case keeps a leftover from one case out of the next case's
        // listing.
        TempFolder folder;
        std::vector<std::wstring> paths;
        for (size_t k = 0; k < c.before.size(); ++k) {
            paths.push_back(folder / c.before[k]);
            ASSERT_TRUE(WriteTextFile(paths.back(), std::to_string(k)));
        }
        // The paths are full, while the new names are bare and land in each file's own folder.
        const RenameRunResult result = RenameInTwoPhases(paths, c.after);
        EXPECT_TRUE(result.started);
        EXPECT_EQ(result.failed, 0);
        EXPECT_TRUE(result.stranded.empty());
        // A run with no failure gives an empty message.
        EXPECT_EQ(RenameRunMessage(result), L"");
        std::vector<std::wstring> expectedNames = c.after;
        std::sort(expectedNames.begin(), expectedNames.end());
        // The exact comparison of names makes x.jpg to X.JPG show its new case, and any temporary
        // file still present adds a name and fails. The streamed name tells which case broke.
        EXPECT_EQ(SortedNamesIn(folder.path()), expectedNames) << c.after[0];  // exact letter case, no temporary left
        for (size_t k = 0; k < c.after.size(); ++k) {
            EXPECT_EQ(ReadTextFile(folder / c.after[k]), std::to_string(k)) << c.after[k];
            // finalPaths follows the input order, one entry per file.
            EXPECT_EQ(result.finalPaths[k], folder / c.after[k]);
        }
    }
}

// Files of the ~zavrename_N.tmp form exist before the run, and their content must survive the
// exchange.
TEST(TwoPhaseRename, TemporaryNamesAlreadyPresentAreSkippedAndKept) {
    TempFolder folder;
    ASSERT_TRUE(WriteTextFile(folder / L"~zavrename_0.tmp", "mine 0"));
    ASSERT_TRUE(WriteTextFile(folder / L"~zavrename_1.tmp", "mine 1"));
    ASSERT_TRUE(WriteTextFile(folder / L"a.jpg", "0"));
    ASSERT_TRUE(WriteTextFile(folder / L"b.jpg", "1"));
    const RenameRunResult result = RenameInTwoPhases({folder / L"a.jpg", folder / L"b.jpg"}, {L"b.jpg", L"a.jpg"});
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.failed, 0);
    EXPECT_EQ(ReadTextFile(folder / L"~zavrename_0.tmp"), "mine 0");
    EXPECT_EQ(ReadTextFile(folder / L"~zavrename_1.tmp"), "mine 1");
    EXPECT_EQ(ReadTextFile(folder / L"b.jpg"), "0");
    EXPECT_EQ(ReadTextFile(folder / L"a.jpg"), "1");
    // Four names are the two files already present plus a.jpg and b.jpg, so no further temporary
    // is left behind.
    EXPECT_EQ(NamesIn(folder.path()).size(), 4u);
}

// Both files take the same new name in different folders. The callback runs between the two
// phases, and the tests below rely on that.
TEST(TwoPhaseRename, EachFileUsesItsOwnFolder) {
    TempFolder folder;
    ASSERT_TRUE(CreateDirectoryW((folder / L"one").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((folder / L"two").c_str(), nullptr));
    ASSERT_TRUE(WriteTextFile(folder / L"one\\a.jpg", "0"));
    ASSERT_TRUE(WriteTextFile(folder / L"two\\a.jpg", "1"));
    size_t inOne = 0, inTwo = 0;
    const RenameRunResult result =
        RenameInTwoPhases({folder / L"one\\a.jpg", folder / L"two\\a.jpg"}, {L"b.jpg", L"b.jpg"}, [&] {
            inOne = NamesIn(folder / L"one").size();
            inTwo = NamesIn(folder / L"two").size();
        });
    // One entry in each folder during the callback means each file went to a temporary name in its
    // own folder, not into a shared one.
    EXPECT_EQ(inOne, 1u);  // the temporary name lies beside its file
    EXPECT_EQ(inTwo, 1u);
    EXPECT_EQ(result.failed, 0);
    EXPECT_EQ(ReadTextFile(folder / L"one\\b.jpg"), "0");
    EXPECT_EQ(ReadTextFile(folder / L"two\\b.jpg"), "1");
}

// gone.jpg does not exist, so the first phase cannot finish. a.jpg has already moved by then and
// must be moved back, and started stays false because the second phase never begins.
TEST(TwoPhaseRename, FailureInThePhaseOneMovesEverythingBack) {
    TempFolder folder;
    ASSERT_TRUE(WriteTextFile(folder / L"a.jpg", "0"));
    ASSERT_TRUE(WriteTextFile(folder / L"c.jpg", "2"));
    const RenameRunResult result =
        RenameInTwoPhases({folder / L"a.jpg", folder / L"gone.jpg", folder / L"c.jpg"}, {L"x.jpg", L"y.jpg", L"z.jpg"});
    EXPECT_FALSE(result.started);
    EXPECT_EQ(RenameRunMessage(result), L"Не удалось переименовать файлы.");
    // Exactly a.jpg and c.jpg remain, so no temporary is left and c.jpg was never renamed.
    EXPECT_EQ(SortedNamesIn(folder.path()), (std::vector<std::wstring>{L"a.jpg", L"c.jpg"}));
    EXPECT_EQ(ReadTextFile(folder / L"a.jpg"), "0");
}

TEST(TwoPhaseRename, NameTakenMeanwhileKeepsTheFormerNameAndNeverReplaces) {
    TempFolder folder;
    ASSERT_TRUE(WriteTextFile(folder / L"a.jpg", "0"));
    ASSERT_TRUE(WriteTextFile(folder / L"b.jpg", "1"));
    const RenameRunResult result = RenameInTwoPhases({folder / L"a.jpg", folder / L"b.jpg"}, {L"new_a.jpg", L"new_b.jpg"},
                                                     [&] { WriteTextFile(folder / L"new_b.jpg", "other"); });
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.failed, 1);
    // The file could return to b.jpg, so it counts as failed but not as stranded.
    EXPECT_TRUE(result.stranded.empty());
    EXPECT_EQ(ReadTextFile(folder / L"new_b.jpg"), "other");
    EXPECT_EQ(ReadTextFile(folder / L"b.jpg"), "1");
    EXPECT_EQ(ReadTextFile(folder / L"new_a.jpg"), "0");
    // finalPaths reports the former name, so the caller knows where the file now is.
    EXPECT_EQ(result.finalPaths[1], folder / L"b.jpg");
    EXPECT_EQ(RenameRunMessage(result), L"Не удалось переименовать файлов: 1.\nОстальные переименованы.");
}

TEST(TwoPhaseRename, AFileLeftUnderItsTemporaryNameIsNamed) {
    TempFolder folder;
    ASSERT_TRUE(WriteTextFile(folder / L"a.jpg", "0"));
    // The callback takes both the former name and the new one, which leaves the file only its
    // temporary name.
    const RenameRunResult result = RenameInTwoPhases({folder / L"a.jpg"}, {L"b.jpg"}, [&] {
        WriteTextFile(folder / L"a.jpg", "new a");
        WriteTextFile(folder / L"b.jpg", "new b");
    });
    EXPECT_EQ(result.failed, 1);
    ASSERT_EQ(result.stranded.size(), 1u);
    EXPECT_EQ(result.finalPaths[0], result.stranded[0]);
    // The stranded path holds the original content "0", which proves nothing overwrote it.
    EXPECT_EQ(ReadTextFile(result.stranded[0]), "0");
    EXPECT_EQ(ReadTextFile(folder / L"a.jpg"), "new a");
    EXPECT_EQ(ReadTextFile(folder / L"b.jpg"), "new b");
    const std::wstring message = RenameRunMessage(result);
    EXPECT_NE(message.find(L"Не удалось переименовать файлов: 1."), std::wstring::npos) << message;
    // The message carries the stranded path, so the user can find the file.
    EXPECT_NE(message.find(result.stranded[0]), std::wstring::npos) << message;
}

}  // namespace
