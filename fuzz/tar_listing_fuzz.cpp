// The decoder of tar's listing and the entry-name questions on arbitrary bytes. The first byte
// chooses whether the output counts as cut and the page limit; the code page fallback is Latin-1.
#include "fuzz/fuzz_check.h"
#include "main-program/special-viewers/comics/tar_listing.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

std::wstring Latin1(std::string_view bytes) {
    std::wstring text;
    for (char c : bytes) text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return text;
}

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool truncated = (data[0] & 1) != 0;
    const size_t maxPages = data[0] >> 1;
    const std::string_view output(reinterpret_cast<const char*>(data + 1), size - 1);

    // Strict UTF-8 gives at most one UTF-16 unit per byte and never a lone surrogate.
    std::wstring decoded;
    if (DecodeStrictUtf8(output, decoded)) {
        FUZZ_CHECK(decoded.size() <= output.size());
        for (size_t i = 0; i < decoded.size(); ++i) {
            const wchar_t c = decoded[i];
            if (c >= 0xD800 && c <= 0xDBFF) {
                FUZZ_CHECK(i + 1 < decoded.size() && decoded[i + 1] >= 0xDC00 && decoded[i + 1] <= 0xDFFF);
                ++i;
            } else {
                FUZZ_CHECK(c < 0xDC00 || c > 0xDFFF);
            }
        }
    }

    const auto lines = DecodeTarListing(output, Latin1, truncated);
    size_t feeds = 0;
    for (char c : output) feeds += c == '\n';
    FUZZ_CHECK(lines.size() <= feeds + 1);
    for (const std::wstring& line : lines) {
        FUZZ_CHECK(!line.empty());
        FUZZ_CHECK(line.find(L'\n') == std::wstring::npos && line.find(L'\r') == std::wstring::npos);
    }

    // Every page is safe on tar's command line and inside the cache folder, and a picture.
    const auto pages = ComicPagesOfListing(output, Latin1, truncated, maxPages);
    FUZZ_CHECK(pages.size() <= maxPages && pages.size() <= lines.size());
    for (const std::wstring& page : pages) {
        FUZZ_CHECK(IsSafeComicEntry(page) && IsComicPageEntry(page) && HasComicPageExtension(page));
        FUZZ_CHECK(page.front() != L'-' && !IsSeparator(page.front()) && !IsSeparator(page.back()));
        FUZZ_CHECK(page.find(L'"') == std::wstring::npos && page.find(L':') == std::wstring::npos);
        FUZZ_CHECK(page.find(L"__MACOSX") == std::wstring::npos);
        size_t start = 0;
        while (start <= page.size()) {
            size_t end = start;
            while (end < page.size() && !IsSeparator(page[end])) ++end;
            FUZZ_CHECK(page.compare(start, end - start, L"..") != 0 || end - start != 2);
            start = end + 1;
        }
    }
    return 0;
}
