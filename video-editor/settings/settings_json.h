#pragma once
// The small JSON library of settings.json: one flat object whose values are null, booleans,
// numbers or strings, kept in first-insertion order. Arrays and nested objects do not exist here:
// a text holding one fails to parse. Plain C++ (no system headers), so it is fuzzed natively.
//
// Keys and strings are UTF-8 byte strings, compared bytewise. Parsing is bounded by the text:
// time and memory grow linearly with its length, and nothing nests.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct JsonValue {
    enum class Kind { Null, Bool, Number, String };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
};

class SettingsJson {
public:
    // Replaces the object with the one in text. False when the text is not an object of this
    // model; the object then holds whatever was read before the failure (callers drop it).
    bool parse(std::string_view text);

    // A key already present keeps its position and gets the new value.
    void set_null(const std::string& key);
    void set(const std::string& key, bool value);
    void set(const std::string& key, int value) { set(key, static_cast<long long>(value)); }
    void set(const std::string& key, long long value);
    void set_number(const std::string& key, double value);
    void set(const std::string& key, std::string value);
    void set(const std::string& key, const char* value) { set(key, std::string(value)); }

    // The text as written to the file: one member a line, two spaces of indent, "\n" line ends,
    // no final line end.
    std::string serialise() const;

    // The typed readers: the default when the key is missing or of an unsuitable kind.
    bool get_bool(const std::string& key, bool fallback) const;
    int get_int(const std::string& key, int fallback) const;
    std::string get_string(const std::string& key, const std::string& fallback) const;

    const JsonValue* find(const std::string& key) const;
    const std::vector<std::string>& keys() const { return order_; }
    std::size_t size() const { return order_.size(); }
    void clear();

private:
    void put(const std::string& key, JsonValue value);

    std::vector<std::string> order_;
    std::map<std::string, JsonValue> values_;
};

// The strtod-like reading of a number at the start of text, independent of the locale: optional
// leading white space and sign, decimal digits with an optional point and exponent, the
// hexadecimal form with "0x", infinity and NaN. Answers how many bytes it consumed (0: no number).
std::size_t ScanNumber(std::string_view text, double& value);

// The JSON string form of bytes, with its quotes.
std::string QuoteJsonString(std::string_view bytes);
