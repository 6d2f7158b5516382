// LogIfFailed writes a line for a failure and nothing for a success. The log switch is read once
// per process, so the writing runs in a child of this program with ZAV_LOG set and a private
// temporary folder; the parent reads the file back.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

#include "common/hresult_log.h"
#include "common/log.h"
#include "tests/support/child_run.h"
#include "tests/support/test_paths.h"

namespace {

std::wstring ReadLog(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

TEST(LogIfFailed, AnswersWhetherTheCallSucceeded) {
    EXPECT_TRUE(LogIfFailed(S_OK, L"ok"));
    EXPECT_TRUE(LogIfFailed(S_FALSE, L"false"));
    EXPECT_FALSE(LogIfFailed(E_FAIL, L"fail"));
    EXPECT_FALSE(LogIfFailed(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), nullptr));
}

TEST(LogIfFailed, WritesTheFailuresIntoTheLog) {
    TempFolder temp;
    ASSERT_EQ(RunTestInChild(L"LogIfFailedChild.*", {L"ZAV_LOG=1", L"TMP=" + temp.path(), L"TEMP=" + temp.path(),
                                                     L"ZAV_HRESULT_LOG_CHILD=1"},
                             60000),
              0);
    const std::wstring log = ReadLog(temp / L"zav-glimra.log");
    EXPECT_NE(log.find(L"CreateDecoderFromFilename failed: 0x80070002\r\n"), std::wstring::npos) << log;
    EXPECT_NE(log.find(L"Commit failed: 0x80004005\r\n"), std::wstring::npos) << log;
    EXPECT_EQ(log.find(L"Succeeded"), std::wstring::npos) << log;
}

TEST(LogIfFailedChild, Writes) {
    if (GetEnvironmentVariableW(L"ZAV_HRESULT_LOG_CHILD", nullptr, 0) == 0) GTEST_SKIP() << "runs as a child only";
    ASSERT_TRUE(LogEnabled());
    LogIfFailed(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), L"CreateDecoderFromFilename");
    LogIfFailed(S_OK, L"Succeeded");
    LogIfFailed(E_FAIL, L"Commit");
}

}  // namespace
