// The output path rules and the checks made when an export starts, on real files and folders.
#include "video-editor/export/export_checks.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "tests/support/test_paths.h"
#include "video-editor/export/output_path.h"

namespace {

// Creates an empty file or empties an existing one. The ASSERT ends only this helper, not the
// calling test.
void Touch(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << testing::PrintToString(path);
    CloseHandle(file);
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so a missing path
    // must be ruled out first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The cases pin the naming rule. Only a dot inside the file name starts an extension; a leading
// dot or a dot in a folder name does not. The rebuilt path joins folder and name with a backslash
// even when the input used slashes.
TEST(OutputPath, DefaultBesideTheInput) {
    const struct {
        const wchar_t* input;
        const wchar_t* output;
    } cases[] = {
        {L"C:\\Video\\clip.mov", L"C:\\Video\\clip_edit.mp4"},
        {L"C:\\Video\\clip.final.mp4", L"C:\\Video\\clip.final_edit.mp4"},
        {L"C:\\Video\\.hidden", L"C:\\Video\\.hidden_edit.mp4"},
        {L"C:\\Video\\noext", L"C:\\Video\\noext_edit.mp4"},
        {L"C:/Video/a.b/clip", L"C:/Video/a.b\\clip_edit.mp4"},
        {L"clip.mov", L"clip_edit.mp4"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.output, DefaultOutputPath(c.input)) << testing::PrintToString(c.input);
}

TEST(OutputPath, FieldTextAndExtension) {
    // Blanks and quotes are stripped from both ends in any mix and number, not as matched pairs,
    // while quotes inside stay.
    EXPECT_EQ(L"out", TrimOutputField(L" \t\"\"out\"\r\n "));
    EXPECT_EQ(L"", TrimOutputField(L" \"\" "));
    EXPECT_EQ(L"a \"b\" c", TrimOutputField(L"\"a \"b\" c\""));
    // An .mp4 extension in any case is kept and any other extension gets .mp4 added. A folder
    // named like .mp4 does not count.
    EXPECT_EQ(L"out.MP4", WithMp4Extension(L"out.MP4"));
    EXPECT_EQ(L"out.mov.mp4", WithMp4Extension(L"out.mov"));
    EXPECT_EQ(L"out.mp4", WithMp4Extension(L"out"));
    EXPECT_EQ(L"a.mp4\\out.mp4", WithMp4Extension(L"a.mp4\\out"));
}

class ExportChecksTest : public testing::Test {
protected:
    void SetUp() override {
        // root is the folder's full path, the form in which the checks report paths. The cases
        // expect relative fields to land here, beside the input.
        input = folder / L"clip.mp4";
        Touch(input);
        wchar_t full[1040];
        GetFullPathNameW(folder.path().c_str(), 1040, full, nullptr);
        root = full;
    }
    TempFolder folder;
    std::wstring root, input;
    EditSettings settings;
};

TEST_F(ExportChecksTest, OutputFieldTable) {
    Touch(folder / L"a file");
    const struct {
        const char* name;
        std::wstring field;
        std::wstring expected;  // the normalised path, or empty when refused
        const wchar_t* message;
        const wchar_t* title;
    } cases[] = {
        {"relative name in blanks and quotes", L"  \"out\" \t", root + L"\\out.mp4", nullptr, nullptr},
        {"upper-case extension stays", L"out.MP4", root + L"\\out.MP4", nullptr, nullptr},
        {"other extension gets .mp4", L"out.mov", root + L"\\out.mov.mp4", nullptr, nullptr},
        {"missing folders are made", L"sub\\deeper\\x", root + L"\\sub\\deeper\\x.mp4", nullptr, nullptr},
        {"absolute path", root + L"\\abs.mp4", root + L"\\abs.mp4", nullptr, nullptr},
        {"dots resolved", L"sub\\..\\up.mp4", root + L"\\up.mp4", nullptr, nullptr},
        {"empty", L"", L"", L"Укажите путь сохранения.", L"Нет выходного пути"},
        {"only quotes and blanks", L" \"\" \r\n", L"", L"Укажите путь сохранения.", L"Нет выходного пути"},
        {"folder is a file", L"a file\\x.mp4", L"", nullptr, L"Неверный путь"},
        {"same file, other case", L"CLIP.MP4", root + L"\\CLIP.MP4", L"Выберите другой путь для выхода.", L"Конфликт"},
        {"same file through ..", L"sub\\..\\clip.mp4", root + L"\\clip.mp4", L"Выберите другой путь для выхода.", L"Конфликт"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // check.ok must be true exactly when no title is expected. A case without a message leaves
        // the message unchecked.
        const ExportCheck check = CheckExportRequest(true, input, c.field, settings);
        EXPECT_EQ(c.title == nullptr, check.ok);
        if (c.title) {
            EXPECT_EQ(c.title, check.title);
        }
        if (c.message) {
            EXPECT_EQ(c.message, check.message);
        }
        // Conflicts still carry their normalised path, compared ordinally with case; only refusals
        // must leave it empty.
        EXPECT_TRUE(c.expected.empty() ? check.outputPath.empty() : CompareStringOrdinal(c.expected.c_str(), -1,
                                                                                        check.outputPath.c_str(), -1, FALSE) == CSTR_EQUAL)
            << testing::PrintToString(check.outputPath);
    }
    // The "missing folders are made" case leaves sub\deeper behind, so the check creates folders
    // as it goes.
    EXPECT_TRUE(IsFolder(folder / L"sub\\deeper"));
    // The folder it failed to make, here the existing file "a file", is named in the message.
    const ExportCheck fileAsFolder = CheckExportRequest(true, input, L"a file\\x.mp4", settings);
    EXPECT_EQ(L"Не удалось создать папку:\n" + root + L"\\a file", fileAsFolder.message);
}

TEST_F(ExportChecksTest, AnotherNameOfTheInputIsRefused) {
    // A hard link is the same file under a name that no string comparison finds.
    ASSERT_TRUE(CreateHardLinkW((folder / L"link.mp4").c_str(), input.c_str(), nullptr));
    // The string differs but the file is the same, so the check must see through the link.
    ExportCheck check = CheckExportRequest(true, input, L"link.mp4", settings);
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(L"Конфликт", check.title);
    EXPECT_TRUE(SameFilePath(folder / L"link.mp4", input));
    EXPECT_FALSE(SameFilePath(folder / L"other.mp4", input));

    wchar_t shortName[1040] = {};
    const std::wstring longInput = folder / L"a rather long input name.mp4";
    Touch(longInput);
    const DWORD length = GetShortPathNameW(longInput.c_str(), shortName, 1040);
    // Where the file system keeps short names, the short one is another spelling of the input.
    if (length > 0 && length < 1040 && longInput != shortName) {
        std::printf("short name: %ls\n", shortName);
        check = CheckExportRequest(true, longInput, shortName, settings);
        EXPECT_EQ(L"Конфликт", check.title) << testing::PrintToString(std::wstring(shortName));
    }
}

TEST_F(ExportChecksTest, OrderOfTheChecks) {
    const struct {
        const char* name;
        bool hasInput;
        std::function<void(EditSettings&)> setup;
        const wchar_t* message;
        const wchar_t* title;
    } cases[] = {
        {"no input", false, [](EditSettings&) {}, L"Откройте входной видео-файл.", L"Нет файла"},
        {"logo without picture", true, [](EditSettings& s) { s.logoEnabled = true; s.captionEnabled = true; s.captionText = L" "; },
         L"Выберите файл логотипа или отключите его.", L"Нет логотипа"},
        {"blank caption", true, [](EditSettings& s) { s.captionEnabled = true; s.captionText = L" \t\r\n"; s.watermarkEnabled = true; s.watermarkText = L""; },
         L"Введите подпись или отключите её.", L"Нет текста"},
        {"blank watermark", true, [](EditSettings& s) { s.watermarkEnabled = true; s.watermarkText = L"\t"; },
         L"Введите текст водяного знака или отключите.", L"Нет текста"},
        {"all there", true, [](EditSettings& s) { s.logoEnabled = true; s.logo.loadCounter = 3; s.captionEnabled = true; s.watermarkEnabled = true; },
         nullptr, nullptr},
        {"blank but off", true, [](EditSettings& s) { s.captionText = L""; s.watermarkText = L""; }, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditSettings s;
        // A fresh EditSettings per case keeps the setups from adding up.
        c.setup(s);
        const ExportCheck check = CheckExportRequest(c.hasInput, input, L"out", s);
        EXPECT_EQ(c.title == nullptr, check.ok);
        EXPECT_EQ(c.message ? c.message : L"", check.message);
        EXPECT_EQ(c.title ? c.title : L"", check.title);
        // The path is good in every case with an input, and the window shows it even when refused.
        EXPECT_EQ(c.hasInput ? root + L"\\out.mp4" : L"", check.outputPath);
    }
}

TEST_F(ExportChecksTest, OverwriteQuestion) {
    const std::wstring existing = folder / L"existing.mp4";
    Touch(existing);
    // The second argument spares the question only when it names the same path ignoring case. An
    // empty or different one does not, and an output that does not exist never needs the question.
    EXPECT_TRUE(OutputNeedsOverwriteQuestion(existing, L""));
    EXPECT_TRUE(OutputNeedsOverwriteQuestion(existing, folder / L"other.mp4"));
    EXPECT_FALSE(OutputNeedsOverwriteQuestion(existing, folder / L"EXISTING.mp4"));
    EXPECT_FALSE(OutputNeedsOverwriteQuestion(folder / L"new.mp4", L""));
}

}  // namespace
