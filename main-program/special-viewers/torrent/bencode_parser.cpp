/*
 * Parses bencode by recursive descent over a byte buffer. Parse resets the depth and calls
 * ParseValue, which counts the value against kMaxBencodeValues, raises depth_ and dispatches on
 * the first byte to the integer, list, dictionary or length-prefixed string reader. Lists and
 * dictionaries call back into ParseValue for each member, and every reader moves the shared
 * position_ past what it consumed. While the root dictionary is read, the byte range of its first
 * "info" value is recorded for hashing.
 */
#include "main-program/special-viewers/torrent/bencode_parser.h"

#include <limits>

const BencodeValue* BencodeValue::Find(std::string_view key) const {
    if (kind != Kind::Dictionary) return nullptr;
    for (const BencodeEntry& entry : entries) {
        if (entry.key == key) return &entry.value;
    }
    return nullptr;
}

// The kind is checked only on the first key match, so a first "info" that is a list hides a later
// "info" dictionary.
const BencodeValue* BencodeValue::Find(std::string_view key, Kind wanted) const {
    const BencodeValue* value = Find(key);
    return value && value->kind == wanted ? value : nullptr;
}

int64_t ParseBencodeInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulated as a negative number so that the smallest 64-bit value fits.
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    int64_t value = 0;
    bool saturated = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // value*10 - digit must not go below kMin. Integer division truncates toward zero, which
        // for this negative bound is the exact ceiling: digit 8 gives -922337203685477580, and
        // that times 10 minus 8 is exactly kMin.
        if (value < (kMin + digit) / 10) {
            saturated = true;
            continue;
        }
        value = value * 10 - digit;
    }
    if (saturated) return negative ? kMin : std::numeric_limits<int64_t>::max();
    if (negative) return value;
    // Unsigned "9223372036854775808" accumulates to exactly kMin, which has no positive
    // counterpart, so it saturates to max.
    return value == kMin ? std::numeric_limits<int64_t>::max() : -value;
}

bool BencodeParser::Parse(BencodeValue& out) {
    // Only the depth is reset; position_ and values_ carry over, so a second Parse reads the next
    // value and shares the same value cap.
    depth_ = 0;
    return ParseValue(out);
}

bool BencodeParser::ParseValue(BencodeValue& out) {
    if (position_ >= size_) return false;
    if (++values_ > kMaxBencodeValues) return false;
    if (++depth_ > kMaxBencodeDepth) return false;
    bool ok = false;
    const uint8_t c = data_[position_];
    if (c == 'i') {
        ok = ParseInteger(out);
    } else if (c == 'l') {
        ok = ParseList(out);
    } else if (c == 'd') {
        ok = ParseDictionary(out);
    } else if (c >= '0' && c <= '9') {
        out.kind = BencodeValue::Kind::Bytes;
        ok = ParseString(out.bytes);
    }
    // Undone on every path, failure included, so after a nested value returns depth_ is back at
    // its parent's level.
    --depth_;
    return ok;
}

bool BencodeParser::ParseInteger(BencodeValue& out) {
    const size_t start = position_ + 1;
    size_t end = start;
    while (end < size_ && data_[end] != 'e') ++end;
    if (end >= size_) return false;
    out.kind = BencodeValue::Kind::Integer;
    out.integer = ParseBencodeInteger(std::string_view(reinterpret_cast<const char*>(data_ + start), end - start));
    position_ = end + 1;
    return true;
}

// A length prefix: one or more ASCII digits, then ':'. The length may not exceed the bytes left
// after the ':'.
bool BencodeParser::ParseLength(size_t& length) {
    size_t i = position_;
    size_t value = 0;
    while (i < size_ && data_[i] >= '0' && data_[i] <= '9') {
        value = value * 10 + static_cast<size_t>(data_[i] - '0');
        if (value > size_) return false;  // also keeps the accumulation from overflowing
        ++i;
    }
    // Rejects a prefix with no digits, digits that run to the end and a missing ':'; leading zeros
    // such as "03:" pass.
    if (i == position_ || i >= size_ || data_[i] != ':') return false;
    ++i;
    if (value > size_ - i) return false;
    length = value;
    position_ = i;
    return true;
}

bool BencodeParser::ParseString(std::string& out) {
    size_t length = 0;
    if (!ParseLength(length)) return false;
    out.assign(reinterpret_cast<const char*>(data_ + position_), length);
    position_ += length;
    return true;
}

bool BencodeParser::ParseList(BencodeValue& out) {
    out.kind = BencodeValue::Kind::List;
    ++position_;
    for (;;) {
        if (position_ >= size_) return false;
        if (data_[position_] == 'e') {
            ++position_;
            return true;
        }
        out.list.emplace_back();
        if (!ParseValue(out.list.back())) return false;
    }
}

bool BencodeParser::ParseDictionary(BencodeValue& out) {
    out.kind = BencodeValue::Kind::Dictionary;
    // ParseValue has already raised depth_ for this dictionary, so a depth of 1 means this is the
    // root.
    const bool isRoot = depth_ == 1;
    ++position_;
    for (;;) {
        if (position_ >= size_) return false;
        if (data_[position_] == 'e') {
            ++position_;
            return true;
        }
        out.entries.emplace_back();
        BencodeEntry& entry = out.entries.back();
        if (!ParseString(entry.key)) return false;
        // Taken after the key, so the recorded range starts at the value's first byte and covers
        // exactly its encoding.
        const size_t valueBegin = position_;
        if (!ParseValue(entry.value)) return false;
        // infoEnd_ == 0 keeps only the first "info", which matches Find, since Find also returns
        // the first match.
        if (isRoot && infoEnd_ == 0 && entry.key == "info") {
            infoBegin_ = valueBegin;
            infoEnd_ = position_;
        }
    }
}
