/*
 * Finds the fixture, program and check folders from environment variables with fallbacks, and
 * makes uniquely named temporary folders. It also provides small file helpers that tests use to
 * set up folders and files and compare them.
 */
#include "tests/support/test_paths.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// An unset or empty variable (n == 0) gives the fallback, and so does a value needing 2048
// characters or more (n is then the size required), instead of a cut value.
std::wstring EnvOr(const wchar_t* name, const wchar_t* fallback) {
    wchar_t buffer[2048];
    DWORD n = GetEnvironmentVariableW(name, buffer, 2048);
    if (n == 0 || n >= 2048) return fallback;
    return std::wstring(buffer, n);
}

// An empty name returns the folder itself, so FixturePath() gives the fixture folder with no
// trailing backslash.
std::wstring Join(const std::wstring& folder, const std::wstring& name) {
    if (name.empty()) return folder;
    return folder + L"\\" + name;
}

}  // namespace

std::wstring FixturePath(const std::wstring& name) { return Join(EnvOr(L"ZAV_FIXTURES", L"fixtures"), name); }

std::wstring ProgramPath(const std::wstring& name) { return Join(EnvOr(L"ZAV_BIN_DIR", L"bin"), name); }

TempFolder::TempFolder() {
    // The process id, the tick count and a counter shared by every TempFolder in the process keep
    // names apart. Two folders made in the same millisecond end in -0 and -1. GetTempPathW's path
    // already ends with a backslash.
    static std::atomic<unsigned> counter{0};
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    path_ = std::wstring(temp) + L"zav-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(counter++);
    CreateDirectoryW(path_.c_str(), nullptr);
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error_code overload reports failures through ec instead of throwing, so the destructor
    // does not throw.
    std::filesystem::remove_all(std::filesystem::path(path_), ec);
}

bool CopyFixture(const std::wstring& fixture, const std::wstring& folder, const std::wstring& newName) {
    std::wstring name = newName;
    if (name.empty()) {
        // The part after the last slash of either kind becomes the name; FALSE lets CopyFileW
        // overwrite an existing target.
        size_t slash = fixture.find_last_of(L"\\/");
        name = slash == std::wstring::npos ? fixture : fixture.substr(slash + 1);
    }
    return CopyFileW(FixturePath(fixture).c_str(), (folder + L"\\" + name).c_str(), FALSE) != FALSE;
}

std::wstring CheckFolder() {
    std::wstring folder = EnvOr(L"ZAV_CHECK_DIR", L"");
    if (folder.empty()) {
        wchar_t temp[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temp);
        folder = std::wstring(temp) + L"check";
    }
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);  // with its parents; an existing one is fine
    return folder;
}

std::map<std::string, std::string> ReadReference(const std::wstring& fixture) {
    std::map<std::string, std::string> values;
    // A missing file leaves the stream failed, so the loop never runs and the map stays empty.
    std::ifstream in(std::filesystem::path(FixturePath(L"ref\\" + fixture + L".ref")));
    std::string line;
    while (std::getline(in, line)) {
        // CRLF lines lose their '\r'. Lines are split at the first '=', so a value may contain
        // '='. A repeated key keeps its last value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t equals = line.find('=');
        // find is checked first, so line[0] is never read on an empty line; lines starting with
        // '#' are skipped.
        if (equals == std::string::npos || line[0] == '#') continue;
        values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

std::vector<std::wstring> NamesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    // Only a folder that cannot be opened gives an invalid handle; an empty folder still lists "."
    // and "..", which are dropped.
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

std::vector<std::wstring> SortedNamesIn(const std::wstring& folder) {
    std::vector<std::wstring> names = NamesIn(folder);
    // std::sort compares wstrings by wchar_t code unit, so uppercase sorts before lowercase.
    std::sort(names.begin(), names.end());
    return names;
}

bool WriteTextFile(const std::wstring& path, const std::string& text) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(h);
    // Success means every byte was written. A failed WriteFile leaves written at 0, so non-empty
    // text gives false; empty text gives true.
    return written == text.size();
}

std::string ReadTextFile(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    char buffer[256];
    DWORD read = 0;
    // A single read of at most 256 bytes, so longer files are cut; a failed read returns an empty
    // string.
    ReadFile(h, buffer, sizeof buffer, &read, nullptr);
    CloseHandle(h);
    return std::string(buffer, read);
}
