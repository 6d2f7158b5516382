#pragma once
// The bencode reader of torrent files: one value (integer, byte string, list or dictionary) parsed
// from bytes in memory. No system headers, so that the fuzzing build compiles it natively.
//
// What it refuses, whatever the bytes say:
//  - more than kMaxBencodeDepth nested levels (the root counts as level 1);
//  - string and key lengths that are not plain ASCII digits (no sign, no blanks) or that run past
//    the end of the data;
//  - more than kMaxBencodeValues values in one parse, so that a file of nothing but empty lists
//    cannot take more memory than a large real torrent does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kMaxBencodeDepth = 32;
// About 100 bytes a value: at most some 100 MiB for the tree. A torrent of 100,000 files with
// five-part paths holds about 800,000 values.
inline constexpr size_t kMaxBencodeValues = 1'000'000;

struct BencodeEntry;

// One parsed value; owns its children.
struct BencodeValue {
    enum class Kind : uint8_t { None = 0, Integer = 1, Bytes = 2, List = 3, Dictionary = 4 };
    Kind kind = Kind::None;
    int64_t integer = 0;
    std::string bytes;                 // the raw bytes of a byte string (no text decoding)
    std::vector<BencodeValue> list;    // a list's members in file order
    std::vector<BencodeEntry> entries; // a dictionary's entries in file order (duplicates kept)

    bool IsInteger() const { return kind == Kind::Integer; }
    bool IsBytes() const { return kind == Kind::Bytes; }
    bool IsList() const { return kind == Kind::List; }
    bool IsDictionary() const { return kind == Kind::Dictionary; }

    // The value of the first entry whose key equals `key` byte for byte; null when this is no
    // dictionary or has no such key.
    const BencodeValue* Find(std::string_view key) const;
    // Find, and only when the value is of the given kind.
    const BencodeValue* Find(std::string_view key, Kind kind) const;
};

struct BencodeEntry {
    std::string key;
    BencodeValue value;
};

// The cursor of one parse over the bytes (which must outlive it).
class BencodeParser {
public:
    BencodeParser(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Parses one value at the current position into `out` and moves past it. False on malformed,
    // truncated or too deep input, or when the value cap is reached; `out` is then unspecified.
    bool Parse(BencodeValue& out);

    size_t position() const { return position_; }
    size_t values() const { return values_; }
    // The byte range of the value of the root dictionary's first "info" key; both 0 until found.
    // A dictionary nested deeper never records its "info" key.
    size_t infoBegin() const { return infoBegin_; }
    size_t infoEnd() const { return infoEnd_; }
    bool HasInfo() const { return infoBegin_ < infoEnd_; }

private:
    bool ParseValue(BencodeValue& out);
    bool ParseInteger(BencodeValue& out);
    bool ParseLength(size_t& length);
    bool ParseString(std::string& out);
    bool ParseList(BencodeValue& out);
    bool ParseDictionary(BencodeValue& out);

    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
    int depth_ = 0;
    size_t values_ = 0;
    size_t infoBegin_ = 0;
    size_t infoEnd_ = 0;
};

// The integer conversion of bencode's 'i' tokens: leading blanks, a sign, then decimal digits up
// to the first non-digit; no digits give 0, values beyond 64 bits saturate.
int64_t ParseBencodeInteger(std::string_view text);
