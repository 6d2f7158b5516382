/*
 * Parses and writes the single flat JSON object of settings.json. SettingsJson::parse walks the
 * text once with one position index shared by SkipSpace, ReadString and ReadValue. ReadValue hands
 * numbers to ScanNumber, whose strtod-like scan splits the work between ScanMantissa, ScanExponent
 * and std::from_chars. Every value goes through put, which keeps order_ and values_ holding the
 * same keys, so serialise can look up each ordered key and write the members in first-insertion
 * order with QuoteJsonString and FormatNumber. The typed getters convert between kinds or fall
 * back to the caller's default.
 */
#include "video-editor/settings/settings_json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace {

bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// The C white-space set that ScanNumber skips; it is wider than JSON's by vertical tab and form
// feed.
bool IsCSpace(char c) { return IsJsonSpace(c) || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// ASCII-only lowering, independent of the locale. The words it is compared against are already
// lower case.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The bounds test comes first, so a word reaching past the end never reads outside s.
bool MatchesIgnoringCase(std::string_view s, std::size_t at, std::string_view word) {
    if (at + word.size() > s.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        if (Lower(s[at + k]) != word[k]) return false;
    }
    return true;
}

// The optional exponent at s[j] ("e"/"p" with optional sign and at least one digit): answers the
// position after it (j when there is none) and its value, capped far beyond any double's range.
std::size_t ScanExponent(std::string_view s, std::size_t j, char letter, long& exponent) {
    exponent = 0;
    if (j >= s.size() || Lower(s[j]) != letter) return j;
    std::size_t k = j + 1;
    bool negative = false;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) negative = s[k++] == '-';
    // A letter without digits, as in "1e" or "1e+", is not an exponent. The position stays at the
    // letter, and from_chars then reads only the mantissa.
    if (k >= s.size() || !IsDigit(s[k])) return j;
    while (k < s.size() && IsDigit(s[k])) {
        // Digits past the cap are still consumed but no longer added, so a long exponent cannot
        // overflow long. Example: "e-0042" gives -42.
        if (exponent < 1000000) exponent = exponent * 10 + (s[k] - '0');
        ++k;
    }
    if (negative) exponent = -exponent;
    return k;
}

// The value of a number whose conversion was out of range: infinite when its magnitude is large,
// zero when it is small. order: the position of its first significant digit relative to the point
// plus the exponent (in digits of its base, the exponent scaled to them).
double OutOfRange(long order) {
    // Only the sign of order matters here. An order above zero means the value was too large for a
    // double and becomes infinity; an order of zero or below means it was too small and becomes
    // zero.
    return order > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// Digits (by the digit test) of a mantissa from j: answers the end; counts the digits, the
// significant digits before the point and the zeros after the point before the first significant
// one.
template <class IsMantissaDigit>
std::size_t ScanMantissa(std::string_view s, std::size_t j, IsMantissaDigit isDigit, int& digits, long& order) {
    digits = 0;
    long integerSignificant = 0;
    bool significant = false;
    long leadingFractionZeros = 0;
    while (j < s.size() && isDigit(s[j])) {
        if (s[j] != '0') significant = true;
        if (significant) ++integerSignificant;
        ++digits;
        ++j;
    }
    if (j < s.size() && s[j] == '.') {
        ++j;
        while (j < s.size() && isDigit(s[j])) {
            if (s[j] != '0') significant = true;
            if (!significant) ++leadingFractionZeros;
            ++digits;
            ++j;
        }
    }
    // order is the power of the base at the first significant digit. "123.4" has three significant
    // integer digits, so order is 2. "0.00123" has none and two leading fraction zeros, so order
    // is -3. Without any significant digit the order is also negative.
    order = integerSignificant > 0 ? integerSignificant - 1 : -leadingFractionZeros - 1;
    return j;
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
    // UTF-8 lengths of one to four bytes, chosen by the size of the code point. Example: 0xE9
    // becomes 0xC3 0xA9.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Four hexadecimal digits at s[at]; -1 when they are not there.
long Hex4(std::string_view s, std::size_t at) {
    if (at + 4 > s.size()) return -1;
    long value = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const int d = HexDigit(s[at + k]);
        if (d < 0) return -1;
        value = value * 16 + d;
    }
    return value;
}

// A string from the opening quote at s[pos]; pos ends after the closing quote.
bool ReadString(std::string_view s, std::size_t& pos, std::string& out) {
    out.clear();
    ++pos;  // the opening quote
    while (pos < s.size()) {
        const char c = s[pos++];
        if (c == '"') return true;
        // Every byte other than quote and backslash is copied unchanged, control characters and
        // non-ASCII bytes included.
        if (c != '\\') {
            out += c;
            continue;
        }
        if (pos >= s.size()) return false;
        const char e = s[pos++];
        switch (e) {
            case '"': out += '"'; break;
            case '/': out += '/'; break;
            case '\\': out += '\\'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                const long unit = Hex4(s, pos);
                if (unit < 0) return false;
                pos += 4;
                std::uint32_t cp = static_cast<std::uint32_t>(unit);
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    // A high surrogate pairs only with a low one that follows at once; alone it
                    // stands for the replacement character and what follows is read on its own.
                    const long low = (pos + 6 <= s.size() && s[pos] == '\\' && s[pos + 1] == 'u') ? Hex4(s, pos + 2) : -1;
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<std::uint32_t>(low) - 0xDC00);
                        pos += 6;
                    } else {
                        cp = 0xFFFD;
                    }
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    // A low surrogate with no high one before it also becomes the replacement
                    // character.
                    cp = 0xFFFD;
                }
                AppendUtf8(out, cp);
                break;
            }
            // Any other escape letter fails the string, and so the whole parse.
            default:
                return false;
        }
    }
    return false;  // no closing quote
}

void SkipSpace(std::string_view s, std::size_t& pos) {
    while (pos < s.size() && IsJsonSpace(s[pos])) ++pos;
}

bool ReadValue(std::string_view s, std::size_t& pos, JsonValue& value) {
    SkipSpace(s, pos);
    if (pos >= s.size()) return false;
    // The reset keeps fields of the previous value from leaking into this one; "null" keeps the
    // default Null kind.
    value = JsonValue{};
    if (s[pos] == '"') {
        value.kind = JsonValue::Kind::String;
        return ReadString(s, pos, value.text);
    }
    // compare with a count past the end compares only what is left, so a text ending in "tru" does
    // not match.
    if (s.compare(pos, 4, "true") == 0) {
        value.kind = JsonValue::Kind::Bool;
        value.boolean = true;
        pos += 4;
        return true;
    }
    if (s.compare(pos, 5, "false") == 0) {
        value.kind = JsonValue::Kind::Bool;
        pos += 5;
        return true;
    }
    if (s.compare(pos, 4, "null") == 0) {
        pos += 4;
        return true;
    }
    // Only the first 64 bytes are offered to ScanNumber. Anything longer is left at pos, and parse
    // then fails on it because it is neither a comma nor a brace. ScanNumber also accepts forms
    // beyond JSON's, such as a leading '+', "inf", "nan" and "0x1p3".
    const std::size_t consumed = ScanNumber(s.substr(pos, 64), value.number);
    if (consumed == 0) return false;
    value.kind = JsonValue::Kind::Number;
    pos += consumed;
    return true;
}

std::string FormatNumber(double x) {
    char buffer[64];
    // Whole numbers below 10^15 in magnitude are written exactly through long long, so 48.0
    // becomes "48" and -0.0 becomes "0".
    if (std::floor(x) == x && std::fabs(x) < 1e15) {
        auto result = std::to_chars(buffer, buffer + sizeof(buffer), static_cast<long long>(x));
        return std::string(buffer, result.ptr);
    }
    // As "%.6g" would write it, with a point whatever the locale.
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), x, std::chars_format::general, 6);
    // Example: 0.1 becomes "0.1", and 1234567.5 becomes "1.23457e+06".
    return std::string(buffer, result.ptr);
}

}  // namespace

std::size_t ScanNumber(std::string_view s, double& value) {
    std::size_t i = 0;
    while (i < s.size() && IsCSpace(s[i])) ++i;
    bool negative = false;
    // The sign is taken here because from_chars accepts neither leading space nor a '+' sign. It
    // is applied to the magnitude at the end.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const double sign = negative ? -1.0 : 1.0;

    if (MatchesIgnoringCase(s, i, "inf")) {
        value = sign * std::numeric_limits<double>::infinity();
        // "infinity" is consumed whole when present, otherwise only "inf"; so "infin" consumes
        // three letters.
        return MatchesIgnoringCase(s, i, "infinity") ? i + 8 : i + 3;
    }
    if (MatchesIgnoringCase(s, i, "nan")) {
        std::size_t end = i + 3;
        // A parenthesised tag of letters, digits and underscores is consumed only when its closing
        // parenthesis is found; otherwise only "nan" is consumed. copysign keeps the sign on the
        // NaN.
        if (end < s.size() && s[end] == '(') {
            std::size_t j = end + 1;
            while (j < s.size() && (IsDigit(s[j]) || HexDigit(s[j]) >= 0 || (Lower(s[j]) >= 'a' && Lower(s[j]) <= 'z') ||
                                    s[j] == '_')) {
                ++j;
            }
            if (j < s.size() && s[j] == ')') end = j + 1;
        }
        value = std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
        return end;
    }

    int digits = 0;
    long order = 0;
    long exponent = 0;
    double magnitude = 0;
    if (i + 1 < s.size() && s[i] == '0' && Lower(s[i + 1]) == 'x') {
        std::size_t end = ScanMantissa(s, i + 2, [](char c) { return HexDigit(c) >= 0; }, digits, order);
        if (digits > 0) {
            end = ScanExponent(s, end, 'p', exponent);
            // from_chars in hex format takes no "0x" prefix, so the range starts after it. end
            // already includes any binary "p" exponent.
            const auto result = std::from_chars(s.data() + i + 2, s.data() + end, magnitude, std::chars_format::hex);
            if (result.ec == std::errc::result_out_of_range) {
                // order counts hexadecimal digits of four bits each, while the p exponent counts
                // bits, hence order * 4 + exponent.
                magnitude = OutOfRange(order * 4 + exponent);
            } else if (result.ec != std::errc()) {
                // Any other conversion failure yields 0.
                magnitude = 0;
            }
            value = sign * magnitude;
            return end;
        }
        // "0x" without hexadecimal digits: only the zero is a number.
    }
    std::size_t end = ScanMantissa(s, i, IsDigit, digits, order);
    // No digit at all, as in "." or "-", means no number and nothing consumed.
    if (digits == 0) return 0;
    end = ScanExponent(s, end, 'e', exponent);
    const auto result = std::from_chars(s.data() + i, s.data() + end, magnitude, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        magnitude = OutOfRange(order + exponent);
    } else if (result.ec != std::errc()) {
        magnitude = 0;
    }
    value = sign * magnitude;
    return end;
}

std::string QuoteJsonString(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : bytes) {
        switch (c) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out += digits[(c >> 4) & 15];
                    out += digits[c & 15];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

bool SettingsJson::parse(std::string_view s) {
    // Cleared first, so keys from before the call never mix with the new ones.
    clear();
    std::size_t pos = 0;
    // When the text starts with these three bytes, reading begins after them.
    if (s.size() > 2 && s.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    SkipSpace(s, pos);
    if (pos >= s.size() || s[pos] != '{') return false;
    ++pos;
    SkipSpace(s, pos);
    // The empty object, with or without space inside, is accepted with no members.
    if (pos < s.size() && s[pos] == '}') return true;
    std::string key;
    JsonValue value;
    for (;;) {
        SkipSpace(s, pos);
        if (pos >= s.size() || s[pos] != '"') return false;
        if (!ReadString(s, pos, key)) return false;
        SkipSpace(s, pos);
        if (pos >= s.size() || s[pos] != ':') return false;
        ++pos;
        if (!ReadValue(s, pos, value)) return false;
        // A repeated key keeps the position of its first occurrence and the value of its last.
        put(key, std::move(value));
        SkipSpace(s, pos);
        if (pos >= s.size()) return false;
        // Parsing stops at the first closing brace; any text after it is not examined.
        if (s[pos] == '}') return true;
        if (s[pos] != ',') return false;
        ++pos;
    }
}

void SettingsJson::clear() {
    order_.clear();
    values_.clear();
}

// order_ gets a key only when the map has none yet, so both containers always hold the same key
// set. serialise relies on this through values_.at.
void SettingsJson::put(const std::string& key, JsonValue value) {
    auto found = values_.find(key);
    if (found != values_.end()) {
        found->second = std::move(value);
        return;
    }
    order_.push_back(key);
    values_.emplace(key, std::move(value));
}

void SettingsJson::set_null(const std::string& key) { put(key, JsonValue{}); }

void SettingsJson::set(const std::string& key, bool b) {
    JsonValue value;
    value.kind = JsonValue::Kind::Bool;
    value.boolean = b;
    put(key, std::move(value));
}

// Stored as a double, which holds integers exactly only up to 2^53 in magnitude.
void SettingsJson::set(const std::string& key, long long n) { set_number(key, static_cast<double>(n)); }

void SettingsJson::set_number(const std::string& key, double n) {
    JsonValue value;
    value.kind = JsonValue::Kind::Number;
    value.number = n;
    put(key, std::move(value));
}

void SettingsJson::set(const std::string& key, std::string text) {
    JsonValue value;
    value.kind = JsonValue::Kind::String;
    value.text = std::move(text);
    put(key, std::move(value));
}

std::string SettingsJson::serialise() const {
    std::string out = "{\n";
    for (std::size_t i = 0; i < order_.size(); ++i) {
        // at cannot throw here, because put is the only place keys are added and it adds each key
        // to both containers.
        const JsonValue& value = values_.at(order_[i]);
        out += "  ";
        out += QuoteJsonString(order_[i]);
        out += ": ";
        switch (value.kind) {
            case JsonValue::Kind::Null: out += "null"; break;
            case JsonValue::Kind::Bool: out += value.boolean ? "true" : "false"; break;
            case JsonValue::Kind::Number: out += FormatNumber(value.number); break;
            case JsonValue::Kind::String: out += QuoteJsonString(value.text); break;
        }
        out += i + 1 < order_.size() ? ",\n" : "\n";
    }
    out += "}";
    return out;
}

const JsonValue* SettingsJson::find(const std::string& key) const {
    auto found = values_.find(key);
    return found == values_.end() ? nullptr : &found->second;
}

bool SettingsJson::get_bool(const std::string& key, bool fallback) const {
    const JsonValue* value = find(key);
    if (!value) return fallback;
    switch (value->kind) {
        case JsonValue::Kind::Bool: return value->boolean;
        // Any non-zero number counts as true, so 2 or -0.5 read as true and 0 reads as false.
        case JsonValue::Kind::Number: return value->number != 0;
        default: return fallback;
    }
}

int SettingsJson::get_int(const std::string& key, int fallback) const {
    const JsonValue* value = find(key);
    if (!value) return fallback;
    switch (value->kind) {
        case JsonValue::Kind::Bool: return value->boolean ? 1 : 0;
        case JsonValue::Kind::Number: {
            // Infinity and NaN answer 0, not the fallback, and so does a rounded value outside the
            // 32-bit range. Examples: 2.5 gives 3, -2.5 gives -3 and 3e9 gives 0.
            if (!std::isfinite(value->number)) return 0;
            const double rounded = std::round(value->number);  // halves away from zero
            if (rounded < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
                rounded > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
                return 0;
            }
            return static_cast<int>(rounded);
        }
        default: return fallback;
    }
}

std::string SettingsJson::get_string(const std::string& key, const std::string& fallback) const {
    const JsonValue* value = find(key);
    // Only a String value is returned. A number or boolean under the key gives the fallback,
    // without conversion.
    return value && value->kind == JsonValue::Kind::String ? value->text : fallback;
}
