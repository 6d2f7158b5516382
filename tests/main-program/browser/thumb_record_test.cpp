// The index records of the thumbnail cache read from damaged or outdated index files: which
// records are kept, in which order, and when the file is to be rewritten.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "main-program/browser/thumb_record.h"

namespace {

std::vector<uint8_t> IndexOf(const std::vector<ThumbRecord>& records) {
    std::vector<uint8_t> bytes;
    for (const ThumbRecord& r : records) {
        uint8_t one[kThumbRecordSize];
        EncodeThumbRecord(r, one);
        bytes.insert(bytes.end(), one, one + kThumbRecordSize);
    }
    return bytes;
}

TEST(ThumbRecord, UsableOnlyInsideTheDataAndTheTile) {
    struct Case {
        ThumbRecord record;
        uint64_t dataSize;
        int tileSize;
        bool usable;
    } cases[] = {
        {{1, 2, 3, 0, 100, 96, 64}, 100, 128, true},                       // fills the data exactly
        {{1, 2, 3, 1, 100, 96, 64}, 100, 128, false},                      // one byte past the end
        {{1, 2, 3, 100, 1, 96, 64}, 100, 128, false},                      // starts at the end
        {{1, 2, 3, ~0ull - 5, 10, 96, 64}, ~0ull, 128, false},             // offset + length wraps
        {{1, 2, 3, 0, 0, 96, 64}, 100, 128, false},                        // empty
        {{1, 2, 3, 0, kThumbMaxJpegLength + 1, 96, 64}, 1ull << 40, 128, false},
        {{1, 2, 3, 0, kThumbMaxJpegLength, 128, 128}, 1ull << 40, 128, true},
        {{1, 2, 3, 0, 50, 129, 64}, 100, 128, false},                      // wider than the tile
        {{1, 2, 3, 0, 50, 64, 0}, 100, 128, false},                        // no height
        {{1, 2, 3, 0, 50, 1, 1}, 100, -1, false},                          // no tile size
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ThumbRecordUsable(c.record, c.dataSize, c.tileSize), c.usable)
            << c.record.offset << "+" << c.record.length << " in " << c.dataSize << ", " << c.record.width << "x"
            << c.record.height << " in " << c.tileSize;
    }
}

TEST(ThumbRecord, ParsingKeepsUsableRecordsInFileOrder) {
    const ThumbRecord a{7, 1, 1, 0, 40, 10, 10}, b{7, 2, 1, 40, 60, 20, 20}, c{3, 1, 1, 100, 20, 30, 30};
    const ThumbRecord tooLarge{5, 1, 1, 0, 10, 200, 20};
    std::vector<uint8_t> bytes = IndexOf({a, tooLarge, b, c});
    bytes.insert(bytes.end(), 17, 0xAB);  // a torn last record
    std::vector<ThumbRecord> records;
    EXPECT_FALSE(ParseThumbIndex(bytes, 120, 128, records));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].stamp, 1u);
    EXPECT_EQ(records[1].stamp, 2u);
    EXPECT_EQ(records[2].key, 3u);
}

TEST(ThumbRecord, RecordsPastTheDataMarkTheIndexStale) {
    const ThumbRecord inside{1, 1, 1, 0, 40, 10, 10}, past{2, 1, 1, 40, 60, 10, 10}, tooLarge{3, 1, 1, 0, 10, 999, 1};
    struct Case {
        std::vector<ThumbRecord> file;
        size_t kept;
        bool stale;
    } cases[] = {
        {{inside}, 1, false},
        {{inside, past}, 1, true},           // the data file was cut back since
        {{inside, tooLarge}, 1, false},      // unusable, yet inside the data: no rewrite for it
        {{past}, 0, true},
        {{}, 0, false},
    };
    for (const Case& c : cases) {
        std::vector<ThumbRecord> records;
        EXPECT_EQ(ParseThumbIndex(IndexOf(c.file), 50, 128, records), c.stale) << c.file.size();
        EXPECT_EQ(records.size(), c.kept) << c.file.size();
    }
}

}  // namespace
