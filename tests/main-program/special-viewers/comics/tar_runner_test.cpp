// tar.exe of the system directory run through RunTar: quoting by the Windows rules, entry patterns,
// the listing read from standard output alone, failures and the time limit.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "common/file_checks.h"
#include "common/file_read.h"
#include "main-program/special-viewers/comics/tar_listing.h"
#include "main-program/special-viewers/comics/tar_runner.h"
#include "tests/support/test_paths.h"

namespace {

std::string ReadBytes(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    ReadWholeFile(path, bytes, size_t{64} << 20);
    return std::string(bytes.begin(), bytes.end());
}

bool HaveTar() {
    if (IsExistingFile(TarProgramPath())) return true;
    std::printf("tar.exe is missing from the system directory (tools/test-world.sh installs it): case not run\n");
    return false;
}

TEST(QuoteCommandArgument, SplitsBackToTheSameArguments) {
    const std::vector<std::wstring> arguments = {
        L"plain", L"with space", L"", L"quote\"inside", L"trailing\\", L"two\\\\", L"back\\\"quote",
        L"C:\\Books\\Том 1.cbz", L"\\\\server\\share\\", L"-tf", L"a\\b\\\\\"c\"", L"tab\there",
    };
    const std::wstring line = L"tar.exe " + TarCommandArguments(arguments);
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(line.c_str(), &argc);
    ASSERT_NE(argv, nullptr);
    ASSERT_EQ(argc, static_cast<int>(arguments.size()) + 1) << line;
    for (size_t i = 0; i < arguments.size(); ++i) EXPECT_EQ(argv[i + 1], arguments[i]) << line;
    LocalFree(argv);
    EXPECT_EQ(QuoteCommandArgument(L"a\\"), L"\"a\\\\\"");
    EXPECT_EQ(QuoteCommandArgument(L"a\"b"), L"\"a\\\"b\"");
    EXPECT_EQ(QuoteCommandArgument(L"a\\b"), L"\"a\\b\"");
}

TEST(EscapeTarPattern, EscapesEveryPatternCharacter) {
    struct Case {
        const wchar_t* entry;
        const wchar_t* pattern;
    } cases[] = {
        {L"page.jpg", L"page.jpg"},       {L"[ab].jpg", L"\\[ab\\].jpg"}, {L"star*.jpg", L"star\\*.jpg"},
        {L"what?.jpg", L"what\\?.jpg"},   {L"x]y.jpg", L"x\\]y.jpg"},     {L"a\\b.jpg", L"a\\\\b.jpg"},
        {L"Глава 1/стр.jpg", L"Глава 1/стр.jpg"},
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeTarPattern(c.entry), c.pattern) << c.entry;
}

TEST(RunTar, ListingComesFromStandardOutputAsBsdtarPrintsIt) {
    if (!HaveTar()) GTEST_SKIP();
    for (const wchar_t* name : {L"basic", L"cyrillic", L"cyrillic-utf8", L"patterns", L"hostile"}) {
        const std::wstring archive = FixturePath(L"comics\\" + std::wstring(name) + L".cbz");
        std::string output;
        ASSERT_TRUE(RunTar({L"-tf", archive}, &output, 60000)) << name;
        // The Linux reference is UTF-8; tar.exe prints the system code page (1251 here).
        const auto reference = DecodeTarListing(ReadBytes(archive + L".listing"), nullptr);
        const auto listed = DecodeTarListing(output, [](std::string_view bytes) {
            std::wstring text(bytes.size(), L'\0');
            const int n = MultiByteToWideChar(1251, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(),
                                              static_cast<int>(text.size()));
            text.resize(n > 0 ? static_cast<size_t>(n) : 0);
            return text;
        });
        EXPECT_EQ(listed, reference) << name;
    }
}

TEST(RunTar, FailuresKeepErrorsOutOfTheOutput) {
    if (!HaveTar()) GTEST_SKIP();
    TempFolder temp;
    const TarRunResult missing = RunTarProgram({L"-tf", temp / L"missing.cbz"}, 60000);
    EXPECT_TRUE(missing.found);
    EXPECT_TRUE(missing.started);
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.exitCode, 0u);
    EXPECT_TRUE(missing.output.empty()) << missing.output;
    EXPECT_FALSE(missing.errors.empty());
    std::string output = "old";
    EXPECT_FALSE(RunTar({L"-tf", temp / L"missing.cbz"}, &output, 60000));
    EXPECT_TRUE(output.empty());
    // An option tar does not know fails as well (and nothing waits for input: stdin is NUL).
    EXPECT_FALSE(RunTar({L"--no-such-option"}, nullptr, 60000));
    // An archive named "-" would be read from standard input: NUL ends it at once.
    const TarRunResult input = RunTarProgram({L"-tf", L"-"}, 60000);
    EXPECT_FALSE(input.timedOut);
    EXPECT_TRUE(input.output.empty());
}

TEST(RunTar, TheTimeLimitEndsALongRun) {
    if (!HaveTar()) GTEST_SKIP();
    // The 2 GiB page of the bomb written to standard output, which is cut at 1 MiB: only the time
    // limit can end the run.
    const TarRunResult run = RunTarProgram({L"-xOf", FixturePath(L"comics\\bomb.cbz"), L"page.jpg"}, 1000, 1 << 20);
    EXPECT_TRUE(run.timedOut);
    EXPECT_FALSE(run.ok);
    EXPECT_LE(run.output.size(), size_t{1} << 20);
}

}  // namespace
