#pragma once
// A JSON file as the preview shows it: the decoded text, its formatted form and the information
// lines of both views. Built on a preview worker (ReadDocument), immutable afterwards, so the
// worker and the interface thread may both hold it (shared as std::shared_ptr<const Document>).
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace JsonView {

// What is read of a file: at most 24 MiB of bytes, at most 4,194,304 characters of text.
inline constexpr size_t kMaxBytes = 0x1800000;
inline constexpr size_t kMaxChars = 0x400000;
// The size of each read.
inline constexpr size_t kReadChunk = size_t{1} << 20;

struct Document {
    // The pretty-printed text, or the decoded text unchanged when it did not look like JSON or
    // its formatted form grew too large.
    std::wstring formatted;
    // The decoded text.
    std::wstring raw;
    // The information line of each view.
    std::wstring status_formatted;
    std::wstring status_raw;
    bool looks_like_json = false;
    // The formatted text was given up for its size (deep nesting); formatted holds the raw text.
    bool too_large = false;
    // The file is longer than what was read, or the text longer than what is shown.
    bool truncated = false;
    // The bytes read from the file.
    uint64_t bytes = 0;
};

// Decodes the bytes of a file: FF FE at the start is UTF-16 little-endian; otherwise a UTF-8
// byte-order mark is skipped and the bytes are strict UTF-8 or, failing that, the system locale's
// ANSI code page (SystemAnsiCodePage); when both fail the text is empty. `cut` says the bytes end
// where reading stopped, not where the file ends: a character split there is left out.
std::wstring DecodeText(const uint8_t* bytes, size_t size, bool cut, UINT fallbackCodePage);

// Builds the document from the bytes read (at most kMaxBytes); `truncated` says the file holds
// more. The text is cut to kMaxChars (never inside a surrogate pair).
Document BuildDocument(const uint8_t* bytes, size_t size, bool truncated);

// Reads the file (sequentially, kMaxBytes at most, in reads of kReadChunk) and builds its
// document. False when the file cannot be opened or read; `out` is then left as it was.
bool ReadDocument(const std::wstring& path, Document& out);
// The same, shared: null when the file cannot be read. This is what a preview worker posts.
std::shared_ptr<const Document> LoadDocument(const std::wstring& path);

}  // namespace JsonView
