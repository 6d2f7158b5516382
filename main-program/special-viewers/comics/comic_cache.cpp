/*
 * Keeps comic archives unpacked in a cache below the user's local app data, using the Windows tar
 * program to list and extract them. Each archive gets a folder named by a key built from its
 * lower-cased path, last write time and size, so a changed archive lands in a new folder.
 * Extraction always goes into a fresh part folder beside the book folder, and files are moved into
 * place only after tar succeeds. A hidden marker file records that a whole book was extracted.
 * TrimComicCache deletes the book folders with the oldest write times until the total fits the
 * limit, removing each marker first so a half-deleted folder is never taken for complete.
 */
#include "main-program/special-viewers/comics/comic_cache.h"

#include <knownfolders.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>

#include "common/code_page.h"
#include "common/file_checks.h"
#include "common/handles.h"
#include "common/log.h"
#include "common/path_text.h"
#include "main-program/special-viewers/comics/tar_listing.h"
#include "main-program/special-viewers/comics/tar_runner.h"

const wchar_t kComicReadFailedMessage[] =
    L"Не удалось прочитать книгу.\n\nCBZ и CBR разбирает программа tar из состава Windows. Если архив "
    L"защищён паролем или повреждён, открыть его не получится.";
// Name of the hidden file whose presence marks a book folder as fully extracted.
const wchar_t kComicCompleteMarker[] = L".zav-complete";

namespace {

// Mixing constants of ComicCacheKey. Changing any of them gives every archive a new folder name,
// and the old folders are left for the trim to remove.
constexpr uint64_t kKeySeed = 0x14650FB0739D0383ull;
constexpr uint64_t kKeyPrime = 0x100000001B3ull;
constexpr uint64_t kKeyMix = 0xC5527B8A51D3D2DBull;
// Folders deeper than this inside a book are not looked into.
constexpr int kMaxDepth = 64;

// Atomic and shared across threads, so two extractions in this process never pick the same
// part-folder name.
std::atomic<unsigned> g_partCounter{0};

bool IsReparse(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
bool IsDirectory(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
bool IsDots(const wchar_t* name) { return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0; }

uint64_t FileTimeValue(const FILETIME& time) {
    return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

// Converts tar's output from the system ANSI code page. Returns empty for empty input, for a size
// beyond int range, or when the conversion fails.
std::wstring DecodeAnsi(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > 0x7FFFFFFF) return {};
    const UINT codePage = SystemAnsiCodePage();
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring text(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), size, text.data(), length);
    return text;
}

// tar.exe takes its command line in the system's ANSI code page: a path with characters outside
// it goes by its short name when the volume has one.
std::wstring PathForTar(const std::wstring& path) {
    // lost becomes true when a character has no exact ANSI form; best-fit is turned off, so a
    // look-alike character cannot pass. When there is no short name, or it does not fit the
    // buffer, the original path is used.
    BOOL lost = FALSE;
    const int needed = WideCharToMultiByte(SystemAnsiCodePage(), WC_NO_BEST_FIT_CHARS, path.c_str(), -1, nullptr, 0,
                                           nullptr, &lost);
    if (needed > 0 && !lost) return path;
    wchar_t buffer[MAX_PATH * 2];
    const DWORD length = GetShortPathNameW(path.c_str(), buffer, MAX_PATH * 2);
    if (length == 0 || length >= MAX_PATH * 2) return path;
    return std::wstring(buffer, length);
}

// StrCmpLogicalW compares runs of digits by value, so page2 sorts before page10.
void SortNaturally(std::vector<std::wstring>& names) {
    std::sort(names.begin(), names.end(),
              [](const std::wstring& a, const std::wstring& b) { return StrCmpLogicalW(a.c_str(), b.c_str()) < 0; });
}

std::wstring ToBackslashes(std::wstring text) {
    std::replace(text.begin(), text.end(), L'/', L'\\');
    return text;
}

bool CreateFolderLevels(const std::wstring& base, const std::wstring& relative) {
    // Every level below `base` (which exists) up to the last backslash of `relative`.
    size_t at = 0;
    while ((at = relative.find(L'\\', at)) != std::wstring::npos) {
        const std::wstring level = base + L"\\" + relative.substr(0, at);
        // An existing level is accepted, but it must then be a real folder and not a reparse
        // point, so a moved file always ends up inside real folders below base.
        if (!CreateDirectoryW(level.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
        const DWORD attributes = GetFileAttributesW(level.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !IsDirectory(attributes) || IsReparse(attributes)) return false;
        ++at;
    }
    return true;
}

// Deletes a folder with everything in it, never entering reparse points (a link goes, its target
// stays). Returns false when `stop` was raised or something could not be deleted.
bool DeleteTree(const std::wstring& folder, const std::atomic<bool>* stop) {
    // Each folder is handled twice. The first time, its entries are deleted and its subfolders are
    // pushed above it; once those are gone, the folder itself is removed. Attributes are reset so
    // that read-only items can be deleted.
    std::vector<std::pair<std::wstring, bool>> pending{{folder, false}};  // (folder, its entries gone)
    bool complete = true;
    while (!pending.empty()) {
        if (stop && stop->load()) return false;
        auto [current, emptied] = pending.back();
        if (emptied) {
            pending.pop_back();
            SetFileAttributesW(current.c_str(), FILE_ATTRIBUTE_NORMAL);
            // A failed removal is remembered but the walk goes on, so as much as possible is
            // deleted.
            if (!RemoveDirectoryW(current.c_str())) complete = false;
            continue;
        }
        pending.back().second = true;
        WIN32_FIND_DATAW found{};
        ScopedFindHandle find(FindFirstFileExW((current + L"\\*").c_str(), FindExInfoBasic, &found,
                                               FindExSearchNameMatch, nullptr, 0));
        if (!find) continue;
        do {
            if (IsDots(found.cFileName)) continue;
            if (stop && stop->load()) return false;
            const std::wstring path = current + L"\\" + found.cFileName;
            // A link to a folder is removed as a directory entry and never entered.
            if (IsDirectory(found.dwFileAttributes) && !IsReparse(found.dwFileAttributes)) {
                pending.push_back({path, false});
                continue;
            }
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            const bool gone = IsDirectory(found.dwFileAttributes) ? RemoveDirectoryW(path.c_str())
                                                                  : DeleteFileW(path.c_str());
            if (!gone) complete = false;
        } while (FindNextFileW(find.get(), &found));
    }
    return complete;
}

// Calls `visit(path, relative, data)` for every entry below `folder` (not for `folder` itself),
// entering folders that are not reparse points, at most kMaxDepth deep. `visit` returns false to
// stop the walk.
template <class Visit>
void WalkTree(const std::wstring& folder, Visit visit) {
    struct Level {
        std::wstring path;
        std::wstring relative;
        int depth;
    };
    // Depth-first with an explicit stack; within one folder, entries come in FindNextFileW order.
    std::vector<Level> pending{{folder, L"", 0}};
    while (!pending.empty()) {
        Level level = std::move(pending.back());
        pending.pop_back();
        WIN32_FIND_DATAW found{};
        ScopedFindHandle find(FindFirstFileExW((level.path + L"\\*").c_str(), FindExInfoBasic, &found,
                                               FindExSearchNameMatch, nullptr, 0));
        if (!find) continue;
        do {
            if (IsDots(found.cFileName)) continue;
            const std::wstring path = level.path + L"\\" + found.cFileName;
            const std::wstring relative =
                level.relative.empty() ? std::wstring(found.cFileName) : level.relative + L"\\" + found.cFileName;
            // visit sees a folder before its contents are walked, and returning false ends the
            // whole walk at once.
            if (!visit(path, relative, found)) return;
            // A folder at depth 64 is still listed, but its subfolders are not entered, so nothing
            // more than 65 levels below the start folder is visited.
            if (IsDirectory(found.dwFileAttributes) && !IsReparse(found.dwFileAttributes) && level.depth < kMaxDepth) {
                pending.push_back({path, relative, level.depth + 1});
            }
        } while (FindNextFileW(find.get(), &found));
    }
}

// A new empty folder beside the book's folder for one run of tar; empty on failure.
std::wstring MakePartFolder(const std::wstring& bookFolder) {
    // Names combine the process id and a counter, so runs in this process or another one do not
    // clash. A name that already exists is retried with the next counter, up to 16 times; any
    // other error gives up at once.
    for (int attempt = 0; attempt < 16; ++attempt) {
        wchar_t suffix[64];
        swprintf(suffix, 64, L".part-%lu-%u", GetCurrentProcessId(), g_partCounter.fetch_add(1));
        const std::wstring part = bookFolder + suffix;
        if (CreateDirectoryW(part.c_str(), nullptr)) return part;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
    }
    return {};
}

// Moves one finished file into the book's folder. A file already there is complete (it came the
// same way), so a refused replacement (the file is open) still counts as success.
bool MoveIntoPlace(const std::wstring& source, const std::wstring& bookFolder, const std::wstring& relative) {
    if (!CreateFolderLevels(bookFolder, relative)) return false;
    const std::wstring target = bookFolder + L"\\" + relative;
    // MOVEFILE_REPLACE_EXISTING lets a fresh extraction replace a page left there by an earlier
    // one.
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    return IsExistingFile(target);
}

bool CreateMarker(const std::wstring& folder) {
    const std::wstring marker = folder + L"\\" + kComicCompleteMarker;
    // The attributes are reset first, so an existing marker with read-only or other attributes can
    // be overwritten. The file stays empty; only its presence counts.
    SetFileAttributesW(marker.c_str(), FILE_ATTRIBUTE_NORMAL);
    ScopedHandle file(CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN,
                                  nullptr));
    return static_cast<bool>(file);
}

bool HasMarker(const std::wstring& folder) {
    return IsExistingFile(folder + L"\\" + kComicCompleteMarker);
}

void LogTarFailure(const wchar_t* what, const std::wstring& archive, const TarRunResult& run) {
    Log(L"comic %ls failed: %ls (tar found=%d started=%d timedOut=%d exit=%lu, %zu bytes of errors)", what,
        archive.c_str(), run.found, run.started, run.timedOut, run.exitCode, run.errors.size());
}

}  // namespace

// Gets local app data (KF_FLAG_CREATE creates it if needed), then creates the program's two
// folders below it one level at a time; a level that already exists is fine. Returns empty when
// any step fails.
std::wstring ComicCacheRoot() {
    ScopedCoTaskMem<wchar_t> known;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, known.put())) || !known.get()) {
        return {};
    }
    std::wstring root = known.get();
    if (root.empty()) return {};
    for (const wchar_t* level : {L"\\ZAV Glimra", L"\\comics"}) {
        root += level;
        if (!CreateDirectoryW(root.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return {};
    }
    return root;
}

// Folds in the path after LowerCaseUnits one unit at a time, low byte then high byte, then the
// last write time as 8 little-endian bytes, then the size as two 4-byte little-endian halves. The
// same path with the same time and size always gives the same key, and paths that differ only in
// case share one.
uint64_t ComicCacheKey(std::wstring_view path, uint64_t lastWriteTime, uint64_t size) {
    const std::wstring lower = LowerCaseUnits(path);
    uint64_t key = kKeySeed;
    for (wchar_t c : lower) {
        const uint16_t unit = static_cast<uint16_t>(c);
        key = (((key ^ (unit & 0xFFu)) * kKeyPrime) ^ (unit >> 8)) * kKeyMix;
    }
    uint8_t bytes[16];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(lastWriteTime >> (8 * i));
    const uint32_t low = static_cast<uint32_t>(size);
    const uint32_t high = static_cast<uint32_t>(size >> 32);
    for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<uint8_t>(low >> (8 * i));
    for (int i = 0; i < 4; ++i) bytes[12 + i] = static_cast<uint8_t>(high >> (8 * i));
    for (uint8_t byte : bytes) key = (key ^ byte) * kKeyPrime;
    return key;
}

std::wstring ComicCacheFolder(const std::wstring& archive) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(archive.c_str(), GetFileExInfoStandard, &data) || IsDirectory(data.dwFileAttributes)) {
        return {};
    }
    const std::wstring root = ComicCacheRoot();
    if (root.empty()) return {};
    const uint64_t size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    wchar_t name[32];
    // Sixteen zero-padded hex digits, so every key gives a folder name of the same length.
    swprintf(name, 32, L"%016llx", static_cast<unsigned long long>(
                                       ComicCacheKey(archive, FileTimeValue(data.ftLastWriteTime), size)));
    const std::wstring folder = root + L"\\" + name;
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return {};
    return folder;
}

// Lists the archive with tar -tf. ComicPagesOfListing keeps at most kComicMaxPages page entries
// and is told whether the output was cut short. Returns false when tar fails or no page is found.
bool ListComicPages(const std::wstring& archive, std::vector<std::wstring>& pages, DWORD timeLimitMs) {
    pages.clear();
    if (!IsExistingFile(archive)) return false;
    const TarRunResult run = RunTarProgram({L"-tf", PathForTar(archive)}, timeLimitMs);
    if (!run.ok) {
        LogTarFailure(L"listing", archive, run);
        return false;
    }
    pages = ComicPagesOfListing(run.output, DecodeAnsi, run.truncated, kComicMaxPages);
    SortNaturally(pages);
    return !pages.empty();
}

std::wstring ExtractComicPage(const std::wstring& archive, const std::wstring& entry, DWORD timeLimitMs) {
    std::wstring page = entry;
    // An empty entry means the first page in natural order.
    if (page.empty()) {
        std::vector<std::wstring> pages;
        if (!ListComicPages(archive, pages, timeLimitMs)) return {};
        page = pages.front();
    }
    // The entry name is checked before it is used both as a path below the cache folder and as a
    // tar pattern.
    if (!IsSafeComicEntry(page)) {
        Log(L"comic page refused: unsafe entry name in %ls", archive.c_str());
        return {};
    }
    const std::wstring folder = ComicCacheFolder(archive);
    if (folder.empty()) return {};
    const std::wstring relative = ToBackslashes(page);
    const std::wstring target = folder + L"\\" + relative;
    // A page that is already extracted is returned as it is, without running tar.
    if (IsExistingFile(target)) return target;

    const std::wstring part = MakePartFolder(folder);
    if (part.empty()) return {};
    const TarRunResult run =
        RunTarProgram({L"-xf", PathForTar(archive), L"-C", PathForTar(part), EscapeTarPattern(page)}, timeLimitMs);
    std::wstring result;
    if (run.ok) {
        const std::wstring extracted = part + L"\\" + relative;
        const DWORD attributes = GetFileAttributesW(extracted.c_str());
        // Only a regular file is moved; a directory or reparse point of that name makes the call
        // return empty.
        if (attributes != INVALID_FILE_ATTRIBUTES && !IsDirectory(attributes) && !IsReparse(attributes) &&
            MoveIntoPlace(extracted, folder, relative)) {
            result = target;
        }
    } else {
        LogTarFailure(L"page", archive, run);
    }
    // The part folder is removed whatever happened, and anything still in it is discarded.
    DeleteTree(part, nullptr);
    return result;
}

bool ExtractComicBook(const std::wstring& archive, std::wstring& folder, std::vector<std::wstring>& pages,
                      DWORD timeLimitMs) {
    pages.clear();
    folder = ComicCacheFolder(archive);
    if (folder.empty()) return false;
    // Without the marker, the whole archive is extracted again into a part folder, even if some
    // pages are already in place from single-page extractions.
    if (!HasMarker(folder)) {
        const std::wstring part = MakePartFolder(folder);
        if (part.empty()) return false;
        const TarRunResult run = RunTarProgram({L"-xf", PathForTar(archive), L"-C", PathForTar(part)}, timeLimitMs);
        // moved becomes false when tar failed or any file could not be put in place. In that case
        // no marker is written, and the next call extracts again.
        bool moved = run.ok;
        if (run.ok) {
            WalkTree(part, [&](const std::wstring& path, const std::wstring& relative, const WIN32_FIND_DATAW& found) {
                if (IsDirectory(found.dwFileAttributes) || IsReparse(found.dwFileAttributes)) return true;
                if (!MoveIntoPlace(path, folder, relative)) moved = false;
                return true;
            });
        } else {
            LogTarFailure(L"book", archive, run);
        }
        DeleteTree(part, nullptr);
        if (!moved || !CreateMarker(folder)) return false;
    }
    WalkTree(folder, [&](const std::wstring& path, const std::wstring& relative, const WIN32_FIND_DATAW& found) {
        if (IsDirectory(found.dwFileAttributes) || IsReparse(found.dwFileAttributes)) return true;
        // The listing's rule: "__MACOSX" folders and dot-files are no pages (resource forks named
        // "._page.jpg" are not pictures).
        if (IsComicPageEntry(relative)) pages.push_back(path);
        // Ends the walk once kComicMaxPages pages have been collected.
        return pages.size() < kComicMaxPages;
    });
    SortNaturally(pages);
    return !pages.empty();
}

// Returns the first folder level below root in path. Example: root C:\c with path
// C:\c\0123\a\p.jpg gives C:\c\0123, while C:\c\p.jpg or a path outside root gives empty.
std::wstring ComicBookFolderOf(const std::wstring& root, const std::wstring& path) {
    if (root.empty() || path.size() <= root.size() + 1) return {};
    if (!EqualsNoCase(std::wstring_view(path).substr(0, root.size()), root) || path[root.size()] != L'\\') return {};
    const size_t end = path.find(L'\\', root.size() + 1);
    if (end == std::wstring::npos) return {};  // a file directly in the root is no book's
    return path.substr(0, end);
}

// Deletes only the marker, so the next ExtractComicBook extracts the whole book again over the
// files already there. A marker that is already gone counts as success.
bool ForgetComicExtraction(const std::wstring& pagePath) {
    const std::wstring folder = ComicBookFolderOf(ComicCacheRoot(), pagePath);
    if (folder.empty()) return false;
    const std::wstring marker = folder + L"\\" + kComicCompleteMarker;
    SetFileAttributesW(marker.c_str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileW(marker.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

// Sizes each book folder by walking it and counting files only. If the total is over limit, it
// deletes folders starting with the oldest last write time, taken from the root listing. Example:
// with limit 100 and books of 60 (the oldest) and 70, the total is 130, so the first book goes and
// 70 remains.
ComicTrimResult TrimComicCacheFolder(const std::wstring& root, uint64_t limit, const std::atomic<bool>& stop) {
    ComicTrimResult result;
    if (root.empty()) return result;
    struct Book {
        std::wstring path;
        uint64_t written = 0;
        uint64_t size = 0;
    };
    std::vector<Book> books;
    {
        WIN32_FIND_DATAW found{};
        ScopedFindHandle find(
            FindFirstFileExW((root + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
        if (find) {
            do {
                if (IsDots(found.cFileName) || !IsDirectory(found.dwFileAttributes) ||
                    IsReparse(found.dwFileAttributes)) {
                    continue;
                }
                books.push_back({root + L"\\" + found.cFileName, FileTimeValue(found.ftLastWriteTime), 0});
            } while (FindNextFileW(find.get(), &found));
        }
    }
    for (Book& book : books) {
        if (stop.load()) {
            result.stopped = true;
            return result;
        }
        WalkTree(book.path, [&](const std::wstring&, const std::wstring&, const WIN32_FIND_DATAW& found) {
            if (stop.load()) return false;
            if (!IsDirectory(found.dwFileAttributes) && !IsReparse(found.dwFileAttributes)) {
                book.size += (uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
            }
            return true;
        });
        result.totalBefore += book.size;
    }
    result.totalAfter = result.totalBefore;
    if (result.totalBefore <= limit) return result;
    // stable_sort keeps the listing order among folders with equal times.
    std::stable_sort(books.begin(), books.end(), [](const Book& a, const Book& b) { return a.written < b.written; });
    for (const Book& book : books) {
        if (result.totalAfter <= limit) break;
        if (stop.load()) {
            result.stopped = true;
            break;
        }
        // The marker goes first: a folder left half deleted by a stop must be extracted again.
        const std::wstring marker = book.path + L"\\" + kComicCompleteMarker;
        SetFileAttributesW(marker.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(marker.c_str());
        // A stop in the middle of a deletion leaves that book uncounted, and totalAfter still
        // includes its size.
        const bool gone = DeleteTree(book.path, &stop);
        if (stop.load() && !gone) {
            result.stopped = true;
            break;
        }
        result.totalAfter -= book.size;
        ++result.foldersDeleted;
        Log(L"comic cache: deleted %ls (%llu bytes)", book.path.c_str(), static_cast<unsigned long long>(book.size));
    }
    return result;
}

// Trims the cache at its root down to kComicCacheLimit, then logs the sizes before and after, the
// number of folders deleted, and whether a stop cut the trim short.
void TrimComicCache(const std::atomic<bool>& stop) {
    const std::wstring root = ComicCacheRoot();
    if (root.empty()) return;
    const ComicTrimResult result = TrimComicCacheFolder(root, kComicCacheLimit, stop);
    Log(L"comic cache: %llu bytes, %zu folders deleted, %llu bytes left%ls",
        static_cast<unsigned long long>(result.totalBefore), result.foldersDeleted,
        static_cast<unsigned long long>(result.totalAfter), result.stopped ? L" (stopped)" : L"");
}
