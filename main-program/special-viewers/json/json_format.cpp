/*
 * Re-indents JSON-like text in one tolerant pass and builds the pane's information lines.
 * FormatJson walks the characters once: it drops whitespace outside strings and copies strings
 * unchanged. It writes through Output, which adds a line break and indentation after each opening
 * bracket and comma and before each closing bracket. It also takes back the break after an opening
 * bracket when the container closes empty. Once the limit would be passed, Output stops storing
 * text but keeps counting, so the verdict on whether the text looked like JSON is still reached.
 * FormatStatusLine joins GroupDigits, LinesWord and FormatByteSize with the notes that apply.
 */
#include "main-program/special-viewers/json/json_format.h"

#include <cstdio>

namespace JsonView {

namespace {

enum class Token { None, Value, Comma, Colon, Open, Close };

// Writes the output of the re-indenter while it stays within the limit; past it, only the facts
// the scan needs are kept (the last character written that is not a space, CR or LF, which tells
// whether a closing bracket closes an empty container).
class Output {
public:
    Output(size_t inputLength, size_t limit) : limit_(limit) {
        // Reserves a quarter more than the input for added breaks and indentation, never more than
        // the limit.
        size_t reserve = inputLength + inputLength / 4;
        text_.reserve(reserve < limit ? reserve : limit);
    }

    bool TooLarge() const { return tooLarge_; }
    size_t Breaks() const { return breaks_; }
    wchar_t LastMark() const { return lastMark_; }

    void Put(wchar_t c) {
        // The mark is recorded even when no room is left, so the empty-container test still works
        // after the text is given up.
        lastMark_ = c;
        if (!Room(1)) return;
        text_.push_back(c);
    }
    void Put(std::wstring_view run) {
        if (run.empty()) return;
        lastMark_ = run.back();
        if (!Room(run.size())) return;
        text_.append(run);
    }
    // ": " after a key.
    void Colon() {
        lastMark_ = L':';
        if (!Room(2)) return;
        text_.append(L": ");
    }
    // "\r\n" and two spaces per level above 0.
    void Break(long long depth) {
        // Counted before the room check, so the line count stays right after the text is given up.
        ++breaks_;
        size_t indent = depth > 0 ? static_cast<size_t>(depth) * 2 : 0;
        if (!Room(2 + indent)) return;
        text_.append(L"\r\n");
        text_.append(indent, L' ');
    }
    // Takes back the line break written after the opening bracket of a container found empty.
    void TakeBackBreak() {
        // Balances the ++breaks_ of the break after the opening bracket, so "[ ]" gives "[]" and 1
        // line.
        --breaks_;
        if (tooLarge_) return;
        // Break never sets lastMark_, so the bracket was the last mark and everything after it is
        // that one break and its indentation.
        while (!text_.empty() && (text_.back() == L' ' || text_.back() == L'\r' || text_.back() == L'\n')) {
            text_.pop_back();
        }
    }

    std::wstring Take() { return std::move(text_); }

private:
    bool Room(size_t count) {
        if (tooLarge_) return false;
        // text_ never grows past limit_, so the subtraction cannot underflow.
        if (count > limit_ - text_.size()) {
            tooLarge_ = true;
            // Swapping with an empty string releases the memory, which clear would keep.
            std::wstring().swap(text_);
            return false;
        }
        return true;
    }

    std::wstring text_;
    size_t limit_;
    size_t breaks_ = 0;
    wchar_t lastMark_ = 0;
    bool tooLarge_ = false;
};

}  // namespace

FormatResult FormatJson(std::wstring_view in, size_t limit) {
    Output out(in.size(), limit);
    long long depth = 0;
    bool wentBelowZero = false;
    bool inString = false;
    Token last = Token::None;

    const size_t n = in.size();
    size_t i = 0;
    while (i < n) {
        if (inString) {
            // Copy the run up to the next quote or backslash at once.
            size_t end = i;
            while (end < n && in[end] != L'"' && in[end] != L'\\') ++end;
            // Strings are copied unchanged, whitespace included; only text outside strings is
            // re-flowed.
            out.Put(in.substr(i, end - i));
            i = end;
            if (i >= n) break;
            if (in[i] == L'\\') {
                // A backslash at the very end leaves inString set, so the text is judged not JSON.
                if (i + 1 >= n) break;  // a backslash at the very end: the string stays open
                // The escape and the character after it are copied together, so an escaped quote
                // never ends the string.
                out.Put(in.substr(i, 2));
                i += 2;
            } else {
                out.Put(L'"');
                inString = false;
                last = Token::Value;
                ++i;
            }
            continue;
        }
        // Any other character, such as digits or true, is copied one at a time and counts as a
        // value.
        const wchar_t c = in[i++];
        switch (c) {
        case L' ':
        case L'\t':
        case L'\r':
        case L'\n':
            break;
        case L'"':
            out.Put(c);
            inString = true;
            break;
        case L',':
            out.Put(c);
            out.Break(depth);
            last = Token::Comma;
            break;
        case L':':
            out.Colon();
            last = Token::Colon;
            break;
        case L'[':
        case L'{':
            out.Put(c);
            ++depth;
            // The break comes after the depth grows, so the first member is indented one level
            // deeper.
            out.Break(depth);
            last = Token::Open;
            break;
        case L']':
        case L'}': {
            // The depth drops before the break, so the closing bracket lines up with its opening
            // line. Example: {"a":1} becomes {, then two spaces and "a": 1, then } on three lines.
            --depth;
            if (depth < 0) wentBelowZero = true;
            const wchar_t opening = c == L']' ? L'[' : L'{';
            // Only the matching kind counts, so "[}" does not collapse.
            if (out.LastMark() == opening) {
                out.TakeBackBreak();
            } else {
                out.Break(depth);
            }
            out.Put(c);
            last = Token::Close;
            break;
        }
        default:
            out.Put(c);
            last = Token::Value;
            break;
        }
    }

    FormatResult result;
    // Example: "[1," ends at depth 1 with a comma, so it does not look like JSON. "[]" ends with a
    // close at depth 0, so it does.
    result.looksLikeJson = !inString && depth == 0 && !wentBelowZero &&
                           (last == Token::Value || last == Token::Close);
    result.tooLarge = out.TooLarge();
    if (result.looksLikeJson && !result.tooLarge) {
        // Each written break starts one line, and the first line has none.
        result.lines = out.Breaks() + 1;
        result.text = out.Take();
    } else {
        // For text shown as it is, the count comes from its own LF characters.
        result.lines = CountLines(in);
    }
    return result;
}

size_t CountLines(std::wstring_view text) {
    size_t lines = 1;
    for (wchar_t c : text) {
        if (c == L'\n') ++lines;
    }
    return lines;
}

std::wstring GroupDigits(uint64_t n) {
    std::wstring digits = std::to_wstring(n);
    std::wstring grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        // A space goes before every digit with a multiple of three digits after it. For 1234567 (7
        // digits) that is before the 2 (6 after) and before the 5 (3 after).
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(L' ');
        grouped.push_back(digits[i]);
    }
    return grouped;
}

const wchar_t* LinesWord(uint64_t n) {
    // Example: 1 and 21 give " строка"; 11 and 12 give " строк".
    return n % 10 == 1 && n % 100 != 11 ? L" строка" : L" строк";
}

std::wstring FormatByteSize(uint64_t bytes) {
    static const wchar_t* const kUnits[] = {L"Б", L"КБ", L"МБ", L"ГБ"};
    double value = static_cast<double>(bytes);
    int divisions = 0;
    // At most three divisions, so sizes past the gigabyte unit stay in ГБ, such as 5120.0 ГБ.
    while (value >= 1024.0 && divisions < 3) {
        value /= 1024.0;
        ++divisions;
    }
    char number[64] = {};
    // Whole bytes have no decimal. Example: 1536 divides once to 1.5, giving "1.5 КБ".
    std::snprintf(number, sizeof(number), divisions == 0 ? "%.0f" : "%.1f", value);
    std::wstring text;
    // The snprintf output is widened one char at a time.
    for (const char* p = number; *p; ++p) text.push_back(static_cast<wchar_t>(*p));
    text.push_back(L' ');
    text.append(kUnits[divisions]);
    return text;
}

std::wstring FormatStatusLine(const StatusFacts& facts) {
    std::wstring line = GroupDigits(facts.lines);
    line.append(LinesWord(facts.lines));
    line.append(L" · ");
    line.append(FormatByteSize(facts.bytes));
    // The notes follow in a fixed order: not JSON, too large, truncated.
    if (!facts.looksLikeJson) line.append(kNotJsonNote);
    if (facts.tooLarge) line.append(kTooLargeNote);
    if (facts.truncated) line.append(kTruncatedNote);
    return line;
}

}  // namespace JsonView
