// The JSON re-indenter on arbitrary text. The first byte chooses how the rest becomes text (each
// byte one character, or little-endian pairs as UTF-16 units, lone surrogates included) and the
// output limit, so that the cap for deep nesting is reached with small inputs too.
#include "main-program/special-viewers/json/json_format.h"
#include "fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

constexpr size_t kLimits[8] = {size_t{1} << 20, 0, 1, 16, 64, 1024, 4096, 65536};

size_t CountLf(const std::wstring& text) {
    size_t n = 0;
    for (wchar_t c : text) n += c == L'\n';
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    std::wstring text;
    if (mode & 1) {
        for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
    } else {
        text.assign(data, data + size);
    }
    const size_t limit = kLimits[(mode >> 1) & 7];

    const JsonView::FormatResult r = JsonView::FormatJson(text, limit);
    FUZZ_CHECK(r.text.size() <= limit);
    if (!r.looksLikeJson || r.tooLarge) {
        // Shown as it is: nothing formatted, the lines of the text itself.
        FUZZ_CHECK(r.text.empty());
        FUZZ_CHECK(r.lines == JsonView::CountLines(text));
    } else {
        // One LF per line break, besides those copied from inside strings.
        const size_t lf = CountLf(r.text);
        FUZZ_CHECK(lf + 1 >= r.lines);
        FUZZ_CHECK(lf - (r.lines - 1) <= CountLf(text));
        // Formatting what was formatted changes nothing.
        const JsonView::FormatResult again = JsonView::FormatJson(r.text, limit);
        FUZZ_CHECK(again.looksLikeJson && !again.tooLarge);
        FUZZ_CHECK(again.text == r.text);
        FUZZ_CHECK(again.lines == r.lines);
    }
    // Whether the text looks like JSON does not depend on the room for the output.
    FUZZ_CHECK(JsonView::FormatJson(text, 0).looksLikeJson == r.looksLikeJson);

    // The information line is built for any count and size without fault.
    JsonView::StatusFacts facts;
    facts.lines = r.lines;
    facts.bytes = size * (size_t{1} << (mode & 31));
    facts.looksLikeJson = r.looksLikeJson;
    facts.tooLarge = r.tooLarge;
    FUZZ_CHECK(!JsonView::FormatStatusLine(facts).empty());
    return 0;
}
