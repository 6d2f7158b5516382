/*
 * Turns the bytes tar prints for a listing into page names. DecodeTarListing splits the lines and
 * decodes them either all as strict UTF-8 or all with the ANSI decoder. ComicPagesOfListing then
 * keeps the names IsComicPageEntry accepts, up to a cap. IsComicPageEntry filters by folder,
 * hidden name and extension, then requires IsSafeComicEntry, which rejects names that could read
 * as tar options or leave the extraction folder. DecodeStrictUtf8 serves both as the decoder and,
 * through IsStrictUtf8, as the test that picks the encoding.
 */
#include "main-program/special-viewers/comics/tar_listing.h"

#include <array>

namespace {

// Matched after ASCII-only lower-casing, so ".JPG" matches ".jpg"; entries here must stay lower
// case to match at all.
constexpr std::array<std::wstring_view, 20> kPageExtensions = {
    L".jpg", L".jpeg", L".jpe", L".jfif", L".png", L".bmp", L".dib", L".gif", L".tif", L".tiff",
    L".webp", L".ico", L".heic", L".heif", L".avif", L".jxr", L".wdp", L".dds", L".tga", L".svg"};

wchar_t AsciiLower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c; }

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

// Writes a code point as UTF-16. For example 0x1F600 becomes 0xF600, giving the high unit 0xD800 +
// 0x3D = 0xD83D and the low unit 0xDC00 + 0x200 = 0xDE00.
void AppendUnit(std::wstring& out, char32_t code) {
    if (code >= 0x10000) {
        code -= 0x10000;
        out.push_back(static_cast<wchar_t>(0xD800 + (code >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (code & 0x3FF)));
    } else {
        out.push_back(static_cast<wchar_t>(code));
    }
}

// The decoded text is thrown away; only whether decoding succeeds matters.
bool IsStrictUtf8(std::string_view bytes) {
    std::wstring ignored;
    return DecodeStrictUtf8(bytes, ignored);
}

}  // namespace

bool DecodeStrictUtf8(std::string_view bytes, std::wstring& out) {
    out.clear();
    out.reserve(bytes.size());
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<wchar_t>(lead));
            ++i;
            continue;
        }
        size_t length = 0;
        char32_t code = 0;
        char32_t minimum = 0;
        // Overlong forms after E0 or F0 and surrogates after ED pass this lead test; they are
        // caught by the minimum and range check once the value is assembled.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, code = lead & 0x1F, minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, code = lead & 0x0F, minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, code = lead & 0x07, minimum = 0x10000;
        } else {
            return false;  // a continuation byte, an overlong lead (C0, C1) or F5..FF
        }
        // A sequence cut off by the end of the bytes fails instead of reading past them.
        if (n - i < length) return false;
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // For example E0 80 80 assembles to 0, below the minimum 0x800, so it is rejected as
        // overlong; ED A0 80 gives 0xD800, a surrogate.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        AppendUnit(out, code);
        i += length;
    }
    return true;
}

std::vector<std::wstring> DecodeTarListing(std::string_view output, const AnsiDecoder& ansi, bool truncated) {
    // Keeps everything through the final LF. Output with no LF at all is one partial line, so
    // nothing is kept.
    if (truncated) {
        const size_t last = output.rfind('\n');
        output = last == std::string_view::npos ? std::string_view{} : output.substr(0, last + 1);
    }
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string_view::npos) end = output.size();
        std::string line;
        line.reserve(end - start);
        for (size_t i = start; i < end; ++i) {
            if (output[i] != '\r') line.push_back(output[i]);
        }
        // Lines that were only CR, or empty between two LFs, are dropped before the encoding test
        // and so cannot affect it.
        if (!line.empty()) lines.push_back(std::move(line));
        start = end + 1;
    }
    // One verdict covers the whole listing, so a single invalid line sends every line to the ANSI
    // decoder. An empty listing stays UTF-8 and yields no names.
    bool utf8 = true;
    for (const std::string& line : lines) {
        if (!IsStrictUtf8(line)) {
            utf8 = false;
            break;
        }
    }
    std::vector<std::wstring> names;
    names.reserve(lines.size());
    for (const std::string& line : lines) {
        std::wstring name;
        if (utf8) {
            DecodeStrictUtf8(line, name);
        } else if (ansi) {
            name = ansi(line);
        } else {
            // No decoder: bytes as Latin-1, so that the count of lines still holds.
            for (char c : line) name.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
        }
        // A decoder may return nothing for a line; such lines are dropped instead of giving empty
        // names.
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

bool HasComicPageExtension(std::wstring_view name) {
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring_view::npos) return false;
    const std::wstring_view extension = name.substr(dot);
    for (std::wstring_view known : kPageExtensions) {
        if (known.size() != extension.size()) continue;
        bool same = true;
        for (size_t i = 0; i < known.size() && same; ++i) same = AsciiLower(extension[i]) == known[i];
        if (same) return true;
    }
    return false;
}

bool IsSafeComicEntry(std::wstring_view entry) {
    if (entry.empty() || entry.front() == L'-' || IsSeparator(entry.front())) return false;
    for (wchar_t c : entry) {
        if (c < 0x20 || c == 0x7F || c == L'"' || c == L':') return false;
    }
    // ".." as a whole folder or file name climbs out of the folder tar extracts into; "a..b" does not.
    size_t start = 0;
    // The `<=` also examines the last segment, even an empty one after a trailing separator.
    // "a/../b" yields the segment ".." and fails, while "a..b" is one segment and passes.
    while (start <= entry.size()) {
        size_t end = start;
        while (end < entry.size() && !IsSeparator(entry[end])) ++end;
        if (entry.substr(start, end - start) == L"..") return false;
        start = end + 1;
    }
    return true;
}

bool IsComicPageEntry(std::wstring_view entry) {
    if (entry.empty() || IsSeparator(entry.back())) return false;
    // Any occurrence is rejected, including inside a longer folder or file name.
    if (entry.find(L"__MACOSX") != std::wstring_view::npos) return false;
    size_t nameStart = entry.size();
    while (nameStart > 0 && !IsSeparator(entry[nameStart - 1])) --nameStart;
    const std::wstring_view name = entry.substr(nameStart);
    if (name.empty() || name.front() == L'.') return false;
    return HasComicPageExtension(name) && IsSafeComicEntry(entry);
}

std::vector<std::wstring> ComicPagesOfListing(std::string_view output, const AnsiDecoder& ansi, bool truncated,
                                              size_t maxPages) {
    std::vector<std::wstring> pages;
    for (std::wstring& name : DecodeTarListing(output, ansi, truncated)) {
        // The cap counts accepted pages, not listed lines; the names past it are decoded but
        // ignored.
        if (pages.size() >= maxPages) break;
        if (IsComicPageEntry(name)) pages.push_back(std::move(name));
    }
    return pages;
}
