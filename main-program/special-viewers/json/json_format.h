#pragma once
// The JSON viewer's text work over plain wide text: the tolerant re-indenter, which re-flows the
// token stream with two-space indentation and decides afterwards whether the text looked like
// JSON, and the information lines the pane shows above the text.
// No system headers: the fuzzing build compiles this file natively.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace JsonView {

// The most characters the formatted text may hold: 64 MiB of UTF-16 text, what the pane's text
// box takes. Deep nesting indents every line by two spaces a level and can blow a few megabytes
// up by orders of magnitude; past this the formatted text is given up (FormatResult::tooLarge).
inline constexpr size_t kFormattedLimit = (size_t{64} << 20) / sizeof(wchar_t);

struct FormatResult {
    // The pretty-printed text; empty when the input did not look like JSON or the text grew past
    // the limit.
    std::wstring text;
    // No string open at the end, the depth back at 0 and never below, the last token a value or a
    // closing bracket.
    bool looksLikeJson = false;
    // The formatted text would have exceeded the limit (the scan still ran to the end).
    bool tooLarge = false;
    // Line breaks written + 1 (a break taken back for an empty container is not counted).
    size_t lines = 1;
};

// Re-indents the text in one pass. Never fails; bounded by `limit` characters of output.
FormatResult FormatJson(std::wstring_view input, size_t limit = kFormattedLimit);

// The number of LF characters + 1: the line count of a text shown as it is.
size_t CountLines(std::wstring_view text);

// n with a space between groups of three digits: 1234567 -> "1 234 567".
std::wstring GroupDigits(uint64_t n);
// " строка" when n mod 10 = 1 and n mod 100 != 11, else " строк".
const wchar_t* LinesWord(uint64_t n);
// A byte count in binary units: "512 Б", "1.5 КБ", "24.0 МБ", "3.0 ГБ" (at most three divisions).
std::wstring FormatByteSize(uint64_t bytes);

// What the information line reports about one view of a document.
struct StatusFacts {
    uint64_t lines = 1;
    uint64_t bytes = 0;            // bytes read from the file
    bool looksLikeJson = true;     // false adds " · не похоже на JSON, показан как есть"
    bool tooLarge = false;         // the formatted view fell back to the raw text
    bool truncated = false;        // " · показано начало файла"
};
// "12 строк · 1.5 КБ", followed by the notes that apply.
std::wstring FormatStatusLine(const StatusFacts& facts);

inline constexpr const wchar_t* kNotJsonNote = L" · не похоже на JSON, показан как есть";
inline constexpr const wchar_t* kTooLargeNote = L" · слишком глубокая вложенность, показан как есть";
inline constexpr const wchar_t* kTruncatedNote = L" · показано начало файла";

}  // namespace JsonView
