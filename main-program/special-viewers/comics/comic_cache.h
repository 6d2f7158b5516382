#pragma once
// Comic books (CBZ, CBR) as pictures: their pages listed and extracted by tar.exe into a cache
// folder per archive under the local application data ("ZAV Glimra\comics"), and the trimming
// that keeps that cache under 4 GiB.
//
// Nothing partial is ever used: tar extracts into a temporary folder beside the book's folder and
// the finished files are moved into place, so a file in a book's folder is always complete, and
// the marker ".zav-complete" says the whole book is there.
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The warning shown when a book cannot be opened (caption "ZAV Glimra", warning icon).
extern const wchar_t kComicReadFailedMessage[];
// The hidden empty file in a book's folder after its complete extraction.
extern const wchar_t kComicCompleteMarker[];

constexpr uint64_t kComicCacheLimit = uint64_t{4} << 30;  // 4,294,967,296 bytes
constexpr DWORD kComicListTimeMs = 60000;
constexpr DWORD kComicPageTimeMs = 120000;
constexpr DWORD kComicBookTimeMs = 600000;
// At most this many pages are taken from one book (listing or folder), so that a hostile archive
// of millions of entries cannot take unbounded memory.
constexpr size_t kComicMaxPages = 250000;

// Local application data + "\ZAV Glimra\comics", both levels created; empty when the known folder
// cannot be resolved (then every operation fails).
std::wstring ComicCacheRoot();

// The 64-bit key of an archive: its path with each UTF-16 unit lower-cased (the same mapping as
// the thumbnail cache's key, CharLowerBuffW, so both caches agree on a path), then its last-write
// time and size.
uint64_t ComicCacheKey(std::wstring_view path, uint64_t lastWriteTime, uint64_t size);

// root + "\" + "%016llx" of the key, created when missing; empty when the archive cannot be read
// or the root is unknown.
std::wstring ComicCacheFolder(const std::wstring& archive);

// The pages of a book in natural order (StrCmpLogicalW, as the viewer sorts), from tar's listing
// (-tf): entry names as in the archive, with '/' between folders. True when there is one at least.
bool ListComicPages(const std::wstring& archive, std::vector<std::wstring>& pages,
                    DWORD timeLimitMs = kComicListTimeMs);

// One page extracted into the book's cache folder: the given entry, or with none the first page of
// the listing. Returns the file's path, or empty on failure (no tar, tar failing, the time limit,
// no page, an entry name that is unsafe to hand to tar). A page already extracted is returned at
// once.
std::wstring ExtractComicPage(const std::wstring& archive, const std::wstring& entry = {},
                              DWORD timeLimitMs = kComicPageTimeMs);

// The whole book: extracted once (while the marker is missing), then its folder enumerated for
// pictures (never through reparse points; "__MACOSX" folders and dot-files skipped as in the
// listing), in natural order of their paths. True when there is a
// page at least; on failure show kComicReadFailedMessage.
bool ExtractComicBook(const std::wstring& archive, std::wstring& folder, std::vector<std::wstring>& pages,
                      DWORD timeLimitMs = kComicBookTimeMs);

// The book folder of the cache under `root` that holds `path` (a page shown from the cache), or
// empty when the path lies outside the cache. The browser uses it to know a viewer's file is a
// comic page.
std::wstring ComicBookFolderOf(const std::wstring& root, const std::wstring& path);

// A page of an extracted book was deleted or moved away: the book is no longer complete, so its
// marker goes and the next opening extracts again. False when the path is not in the cache.
bool ForgetComicExtraction(const std::wstring& pagePath);

struct ComicTrimResult {
    uint64_t totalBefore = 0;   // bytes in all folders when they were measured
    uint64_t totalAfter = 0;    // what is left by that measure
    size_t foldersDeleted = 0;
    bool stopped = false;       // the stop flag ended the work early
};

// Keeps the folders under `root` at most `limit` bytes: measures every sub-folder (files summed
// recursively), and when the total is over the limit deletes whole folders, oldest last-write time
// first, until it is not. Reparse points are never followed (a link is removed, not its target);
// the stop flag is checked between folders and between files, so a stop waits for one deletion at
// most. A folder being deleted loses its marker first.
ComicTrimResult TrimComicCacheFolder(const std::wstring& root, uint64_t limit, const std::atomic<bool>& stop);

// TrimComicCacheFolder on ComicCacheRoot() with the 4 GiB limit; run on its own thread.
void TrimComicCache(const std::atomic<bool>& stop);
