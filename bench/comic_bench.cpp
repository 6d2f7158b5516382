// Listing and first-page extraction of a comic book through tar.exe: comic_bench BOOK.cbz [rounds]
// (bench/make-comic-book.sh makes a 500-page book; bench/comic-bsdtar.sh times bsdtar on the Linux
// side on the same file). Each round lists the pages, then extracts the first page into an empty
// cache folder (cold) and asks for it again (warm: the file in place). Prints the median and the
// 90th percentile of each in milliseconds.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_timing.h"  // beside this file
#include "main-program/special-viewers/comics/comic_cache.h"

namespace {

void EmptyFolder(const std::wstring& folder) {
    std::wstring from = folder + L"\\*" + L'\0';
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: comic_bench BOOK.cbz [rounds]\n");
        return 2;
    }
    wchar_t full[MAX_PATH];
    if (!GetFullPathNameW(argv[1], MAX_PATH, full, nullptr)) return 2;
    const std::wstring book = full;
    const int rounds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 10;
    const std::wstring folder = ComicCacheFolder(book);
    if (folder.empty()) {
        std::fprintf(stderr, "cannot read %ls or make its cache folder\n", book.c_str());
        return 1;
    }
    std::vector<double> listing, cold, warm;
    size_t pages = 0;
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::wstring> names;
        double start = bench::NowMs();
        if (!ListComicPages(book, names)) {
            std::fprintf(stderr, "listing failed\n");
            return 1;
        }
        listing.push_back(bench::NowMs() - start);
        pages = names.size();
        EmptyFolder(folder);
        start = bench::NowMs();
        const std::wstring page = ExtractComicPage(book, names.front());
        cold.push_back(bench::NowMs() - start);
        if (page.empty()) {
            std::fprintf(stderr, "extraction failed\n");
            return 1;
        }
        start = bench::NowMs();
        ExtractComicPage(book, names.front());
        warm.push_back(bench::NowMs() - start);
    }
    EmptyFolder(folder);
    RemoveDirectoryW(folder.c_str());
    std::printf("book: %zu pages, %d rounds\n", pages, rounds);
    std::printf("%-28s %10s %10s\n", "step", "median ms", "p90 ms");
    std::printf("%-28s %10.1f %10.1f\n", "list pages (tar -tf)", bench::Percentile(listing, 50), bench::Percentile(listing, 90));
    std::printf("%-28s %10.1f %10.1f\n", "first page, cold (tar -xf)", bench::Percentile(cold, 50), bench::Percentile(cold, 90));
    std::printf("%-28s %10.1f %10.1f\n", "first page, warm (cached)", bench::Percentile(warm, 50), bench::Percentile(warm, 90));
    return 0;
}
