// The bencode reader of torrent files on arbitrary bytes: what a parse promises about the tree it
// builds, the bytes it consumed and the "info" range it records.
#include "main-program/special-viewers/torrent/bencode_parser.h"
#include "fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// The depth of the tree (a leaf is 1) and its number of values.
void Measure(const BencodeValue& value, int level, int& depth, size_t& count) {
    ++count;
    if (level > depth) depth = level;
    for (const BencodeValue& member : value.list) Measure(member, level + 1, depth, count);
    for (const BencodeEntry& entry : value.entries) Measure(entry.value, level + 1, depth, count);
    if (value.kind != BencodeValue::Kind::List) FUZZ_CHECK(value.list.empty());
    if (value.kind != BencodeValue::Kind::Dictionary) FUZZ_CHECK(value.entries.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BencodeParser parser(data, size);
    BencodeValue root;
    const bool ok = parser.Parse(root);
    FUZZ_CHECK(parser.position() <= size);
    FUZZ_CHECK(parser.values() <= kMaxBencodeValues + 1);
    FUZZ_CHECK(parser.infoBegin() <= parser.infoEnd() && parser.infoEnd() <= size);
    if (!ok) return 0;

    FUZZ_CHECK(root.kind != BencodeValue::Kind::None);
    int depth = 0;
    size_t count = 0;
    Measure(root, 1, depth, count);
    FUZZ_CHECK(depth <= kMaxBencodeDepth);
    FUZZ_CHECK(count == parser.values());
    FUZZ_CHECK(parser.position() > 0);

    // Only a root dictionary records "info", inside the bytes it consumed, and the recorded
    // bytes are one whole value: parsed alone they end exactly at infoEnd.
    if (parser.HasInfo()) {
        FUZZ_CHECK(root.kind == BencodeValue::Kind::Dictionary);
        FUZZ_CHECK(root.Find("info") != nullptr);
        FUZZ_CHECK(parser.infoEnd() <= parser.position());
        BencodeParser inner(data + parser.infoBegin(), parser.infoEnd() - parser.infoBegin());
        BencodeValue info;
        FUZZ_CHECK(inner.Parse(info));
        FUZZ_CHECK(inner.position() == parser.infoEnd() - parser.infoBegin());
        FUZZ_CHECK(info.kind == root.Find("info")->kind);
    } else if (root.kind == BencodeValue::Kind::Dictionary) {
        FUZZ_CHECK(root.Find("info") == nullptr);
    }

    // The consumed bytes alone parse the same way: nothing after the root is looked at.
    BencodeParser prefix(data, parser.position());
    BencodeValue again;
    FUZZ_CHECK(prefix.Parse(again));
    FUZZ_CHECK(prefix.position() == parser.position());
    FUZZ_CHECK(prefix.infoBegin() == parser.infoBegin() && prefix.infoEnd() == parser.infoEnd());

    // The integer conversion on the raw bytes, for the undefined-behaviour checks.
    (void)ParseBencodeInteger(std::string(reinterpret_cast<const char*>(data), size < 64 ? size : 64));
    return 0;
}
