// Creating a new folder where the system refuses it. Kept in a program of its own: when no
// refusing folder can be had here, the case is skipped and the run reports this program as
// skipped, rather than as passed.
#include "main-program/browser/new_folder.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include <string>

#include "tests/support/test_paths.h"

namespace {

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool RunningOnWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// True when creating a sub-folder in the folder is refused with "access denied".
bool RefusesNewFolders(const std::wstring& folder) {
    const std::wstring probe = folder + L"\\zav-probe";
    if (CreateDirectoryW(probe.c_str(), nullptr)) {
        RemoveDirectoryW(probe.c_str());
        return false;
    }
    return GetLastError() == ERROR_ACCESS_DENIED;
}

// A folder in which this process may not create folders; empty when none can be had here.
// On Windows a folder whose access list denies adding sub-folders does it. Wine keeps access
// lists without enforcing them and these tests run as root there, but the Linux sysfs refuses
// new folders even to root.
std::wstring WriteProtectedFolder(const TempFolder& temp) {
    const std::wstring folder = temp / L"защищённая";
    if (CreateDirectoryW(folder.c_str(), nullptr)) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        // Protected list: everyone is denied "add sub-folder" and allowed everything else.
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(D;;0x4;;;WD)(A;OICI;FA;;;WD)", SDDL_REVISION_1,
                                                                 &descriptor, nullptr)) {
            SetFileSecurityW(folder.c_str(), DACL_SECURITY_INFORMATION, descriptor);
            LocalFree(descriptor);
        }
        if (RefusesNewFolders(folder)) return folder;
    }
    if (RunningOnWine() && IsFolder(L"Z:\\sys") && RefusesNewFolders(L"Z:\\sys")) return L"Z:\\sys";
    return {};
}

TEST(CreateNewFolder, SaysSoWhenTheFolderIsWriteProtected) {
    TempFolder temp;
    const std::wstring folder = WriteProtectedFolder(temp);
    if (folder.empty()) GTEST_SKIP() << "no folder refuses new folders on this system";
    const NewFolderResult result = CreateNewFolder(folder);
    EXPECT_FALSE(result.created);
    EXPECT_EQ(result.message, L"Нет прав на создание папки в этом каталоге.");
    EXPECT_EQ(result.icon, static_cast<UINT>(MB_ICONWARNING));
}

}  // namespace
