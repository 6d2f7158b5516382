#pragma once
// Where the tests find their generated fixtures and the built programs.
#include <map>
#include <string>
#include <vector>

// The fixture folder (ZAV_FIXTURES) joined with a relative name.
std::wstring FixturePath(const std::wstring& name = L"");
// The folder of the built programs (ZAV_BIN_DIR) joined with a file name.
std::wstring ProgramPath(const std::wstring& name);
// A new empty folder under the temporary folder, removed with everything in it by the destructor.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::wstring& path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};
// The names of the entries of a folder (files and folders, without "." and ".."), in the order the
// system lists them; empty when the folder cannot be read.
std::vector<std::wstring> NamesIn(const std::wstring& folder);

// The same names sorted by code unit, for comparing folder contents whatever order the system lists.
std::vector<std::wstring> SortedNamesIn(const std::wstring& folder);
// Writes the text as the whole file (made or emptied first); false when it cannot.
bool WriteTextFile(const std::wstring& path, const std::string& text);
// The first 256 bytes of the file as text, or "<missing>" when it cannot be opened.
std::string ReadTextFile(const std::wstring& path);

// Copies a fixture into a folder under a new name (the fixture's own name when empty).
bool CopyFixture(const std::wstring& fixture, const std::wstring& folder, const std::wstring& newName = L"");

// The folder where this test leaves its outputs for a check on the Linux side
// (zav_add_linux_check in tests/linux_side.cmake): ZAV_CHECK_DIR, created when missing. Run by
// hand without it, a folder "check" under the temporary folder.
std::wstring CheckFolder();

// The reference a fixture script computed ahead with an independent reader: the "key=value" lines
// of fixtures/ref/<fixture>.ref (see tests/fixtures/make-refs.sh). Empty when there is none.
std::map<std::string, std::string> ReadReference(const std::wstring& fixture);
