/*
 * Turns a file into a Document. ReadDocument reads at most kMaxBytes in kReadChunk pieces and then
 * reads one byte more to learn whether the file goes on. BuildDocument decodes the bytes with
 * DecodeText, cuts the text to kMaxChars and runs FormatJson over it. It then builds both
 * information lines with FormatStatusLine. LoadDocument wraps the result in a shared pointer, or
 * returns null on failure. DecodeText picks the encoding from the first bytes and, after a read
 * that stopped early, drops a character split at the cut so that strict conversion does not fail
 * on it.
 */
#include "main-program/special-viewers/json/json_document.h"

#include <climits>
#include <vector>

#include "common/code_page.h"
#include "common/handles.h"
#include "main-program/special-viewers/json/json_format.h"

namespace JsonView {

namespace {

// A UTF-16 lead unit: text ending right after one holds only half of a surrogate pair.
bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// The length of the bytes without a UTF-8 sequence left incomplete at their end.
size_t WithoutSplitUtf8(const uint8_t* bytes, size_t size) {
    // Walks back over at most four bytes, the longest UTF-8 sequence, to the lead byte of the last
    // sequence. If fewer bytes follow it than its length, the sequence is cut off. Example: an
    // ending of E2 82 stops at E2 with length 3, only 2 bytes are there, so the result is size -
    // 2.
    size_t start = size;
    for (size_t back = 0; back < 4 && start > 0; ++back) {
        const uint8_t b = bytes[start - 1];
        --start;
        if ((b & 0xC0) != 0x80) {
            // A byte that is neither a continuation nor a lead of 2, 3 or 4 counts as a one-byte
            // sequence and is kept.
            size_t length = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
            return size - start < length ? start : size;
        }
    }
    return size;  // only continuation bytes at the end: nothing to back off to
}

// Strict conversion of a byte run in a code page; false when a byte sequence is invalid.
bool Convert(UINT codePage, const uint8_t* bytes, size_t size, std::wstring& text) {
    text.clear();
    if (size == 0) return true;
    // MultiByteToWideChar takes an int length, so larger runs are refused rather than narrowed.
    if (size > static_cast<size_t>(INT_MAX)) return false;
    const char* from = reinterpret_cast<const char*>(bytes);
    // The first call measures and the second fills. MB_ERR_INVALID_CHARS makes an invalid sequence
    // fail instead of becoming a replacement character, which is what lets DecodeText fall back to
    // the other code page.
    const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, from, static_cast<int>(size), nullptr, 0);
    if (length <= 0) return false;
    text.resize(static_cast<size_t>(length));
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, from, static_cast<int>(size), text.data(), length) != length) {
        text.clear();
        return false;
    }
    return true;
}

}  // namespace

std::wstring DecodeText(const uint8_t* bytes, size_t size, bool cut, UINT fallbackCodePage) {
    std::wstring text;
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        // Example: 7 bytes starting FF FE give (7 - 2) / 2 = 2 units, and the seventh byte is
        // dropped.
        const size_t units = (size - 2) / 2;  // an odd last byte is half a unit
        text.resize(units);
        for (size_t i = 0; i < units; ++i) {
            text[i] = static_cast<wchar_t>(bytes[2 + 2 * i] | (bytes[3 + 2 * i] << 8));
        }
        if (cut && !text.empty() && IsHighSurrogate(text.back())) text.pop_back();
        return text;
    }
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        bytes += 3;
        size -= 3;
    }
    // Only the UTF-8 attempt uses the shortened length. The fallback tries the full length first
    // and then one byte less.
    const size_t whole = cut ? WithoutSplitUtf8(bytes, size) : size;
    if (Convert(CP_UTF8, bytes, whole, text)) return text;
    if (fallbackCodePage != CP_UTF8 && fallbackCodePage != 0) {
        if (Convert(fallbackCodePage, bytes, size, text)) return text;
        // A double-byte code page may have lost the second byte of the last character to the cut.
        if (cut && size > 0 && Convert(fallbackCodePage, bytes, size - 1, text)) return text;
    }
    // Both conversions failed. BuildDocument then shows empty text, counted as 1 line.
    return {};
}

Document BuildDocument(const uint8_t* bytes, size_t size, bool truncated) {
    Document doc;
    doc.bytes = size;
    doc.truncated = truncated;
    // The truncated flag doubles as the cut: only a read that stopped before the end can have
    // split a character.
    doc.raw = DecodeText(bytes, size, truncated, SystemAnsiCodePage());
    if (doc.raw.size() > kMaxChars) {
        size_t keep = kMaxChars;
        // When the last kept unit is a lead surrogate it goes too, so the text never ends in half
        // a pair.
        if (IsHighSurrogate(doc.raw[keep - 1])) --keep;
        doc.raw.resize(keep);
        doc.raw.shrink_to_fit();
        doc.truncated = true;
    }

    FormatResult pretty = FormatJson(doc.raw);
    doc.looks_like_json = pretty.looksLikeJson;
    doc.too_large = pretty.looksLikeJson && pretty.tooLarge;
    // The formatted text is used only when it looked like JSON and stayed within the limit;
    // otherwise the raw text is copied.
    doc.formatted = pretty.looksLikeJson && !pretty.tooLarge ? std::move(pretty.text) : doc.raw;

    StatusFacts facts;
    facts.bytes = doc.bytes;
    facts.looksLikeJson = doc.looks_like_json;
    facts.truncated = doc.truncated;
    // tooLarge is still false here, so only the formatted view's line can carry the too-large
    // note.
    facts.lines = CountLines(doc.raw);
    doc.status_raw = FormatStatusLine(facts);
    facts.lines = pretty.lines;
    facts.tooLarge = doc.too_large;
    doc.status_formatted = FormatStatusLine(facts);
    return doc;
}

bool ReadDocument(const std::wstring& path, Document& out) {
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    // Returning here leaves out untouched, as it is on every failure below.
    if (!file) return false;

    std::vector<uint8_t> bytes;
    LARGE_INTEGER hint{};
    // The size only sizes the reservation; reading goes on until end of file or kMaxBytes,
    // whatever the file holds by then.
    if (GetFileSizeEx(file.get(), &hint) && hint.QuadPart > 0) {
        const uint64_t expected = static_cast<uint64_t>(hint.QuadPart);
        bytes.reserve(expected < kMaxBytes ? static_cast<size_t>(expected) : kMaxBytes);
    }
    size_t total = 0;
    while (total < kMaxBytes) {
        const size_t want = kMaxBytes - total < kReadChunk ? kMaxBytes - total : kReadChunk;
        // The buffer grows before each read and is shrunk to what was read after the loop.
        bytes.resize(total + want);
        DWORD got = 0;
        if (!ReadFile(file.get(), bytes.data() + total, static_cast<DWORD>(want), &got, nullptr)) return false;
        total += got;
        // A successful read of 0 bytes is end of file.
        if (got == 0) break;
    }
    bytes.resize(total);
    bool truncated = false;
    // Exactly kMaxBytes were read, so one more byte decides. A file of exactly kMaxBytes is not
    // marked truncated.
    if (total == kMaxBytes) {
        uint8_t probe = 0;
        DWORD got = 0;
        if (!ReadFile(file.get(), &probe, 1, &got, nullptr)) return false;
        truncated = got > 0;
    }
    // The handle is closed before the slower decoding and formatting.
    file.reset();

    out = BuildDocument(bytes.data(), bytes.size(), truncated);
    return true;
}

std::shared_ptr<const Document> LoadDocument(const std::wstring& path) {
    auto doc = std::make_shared<Document>();
    if (!ReadDocument(path, *doc)) return nullptr;
    return doc;
}

}  // namespace JsonView
