/*
 * Reads and writes exact byte counts by looping over ReadFile and WriteFile in pieces of at most
 * 16 MiB. ReadWholeFile uses these to load a file into a vector after checking its size against a
 * cap. It reports a missing file separately from other failures.
 */
#include "common/file_read.h"

#include "common/handles.h"

#include <algorithm>
#include <new>

namespace {

constexpr size_t kChunk = size_t{1} << 24;

}  // namespace

bool ReadExactly(HANDLE file, void* into, size_t count) {
    auto* at = static_cast<uint8_t*>(into);
    while (count > 0) {
        // Each request stays within a DWORD. For 40 MiB the requests are 16, 16 and 8 MiB, or more
        // of them if a read returns less.
        const DWORD want = static_cast<DWORD>(std::min(count, kChunk));
        DWORD got = 0;
        // A read that returns zero bytes means end of file, and stopping here keeps the loop from
        // spinning forever.
        if (!ReadFile(file, at, want, &got, nullptr) || got == 0) return false;
        at += got;
        count -= got;
    }
    return true;
}

bool WriteExactly(HANDLE file, const void* from, size_t count) {
    const auto* at = static_cast<const uint8_t*>(from);
    while (count > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min(count, kChunk));
        DWORD put = 0;
        if (!WriteFile(file, at, chunk, &put, nullptr) || put == 0) return false;
        at += put;
        count -= put;
    }
    return true;
}

ReadResult ReadWholeFile(const std::wstring& path, std::vector<uint8_t>& bytes, size_t maxBytes) {
    bytes.clear();
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        // Only the not-found codes count as Missing; denied access or a sharing clash is reported
        // as Failed.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReadResult::Missing
                                                                               : ReadResult::Failed;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) return ReadResult::Failed;
    if (static_cast<unsigned long long>(size.QuadPart) > maxBytes) return ReadResult::TooLarge;
    try {
        bytes.resize(static_cast<size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
        return ReadResult::Failed;
    }
    if (!ReadExactly(file.get(), bytes.data(), bytes.size())) {
        bytes.clear();
        return ReadResult::Failed;
    }
    return ReadResult::Ok;
}
