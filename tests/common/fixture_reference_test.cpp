// The EXIF reader and the JPEG frame header reader against what independent readers say about
// every picture fixture: the references exiftool and ImageMagick wrote beside the fixtures when
// they were made (tests/fixtures/make-refs.sh).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/exif_reader.h"
#include "common/jpeg_header.h"
#include "tests/support/test_paths.h"

namespace {

std::vector<std::wstring> ReferencedFixtures() {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(FixturePath(L"ref\\*.ref").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring file = found.cFileName;
        names.push_back(file.substr(0, file.size() - 4));
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return names;
}

std::vector<uint8_t> ReadFixture(const std::wstring& name) {
    std::ifstream in(std::filesystem::path(FixturePath(name)), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(FixtureReference, JpegReadersAgreeWithExiftoolAndImageMagick) {
    int jpegs = 0, orientations = 0, thumbnails = 0;
    for (const std::wstring& name : ReferencedFixtures()) {
        auto ref = ReadReference(name);
        if (ref["format"] != "JPEG") continue;
        SCOPED_TRACE(Narrow(name));
        const std::vector<uint8_t> bytes = ReadFixture(name);
        ASSERT_FALSE(bytes.empty());
        ++jpegs;

        Jpeg::FrameHeader frame;
        ASSERT_TRUE(Jpeg::ReadFrameHeader(bytes, frame));
        EXPECT_EQ(std::to_string(frame.width), ref["width"]);
        EXPECT_EQ(std::to_string(frame.height), ref["height"]);

        Exif::Info info;
        Exif::ReadJpegExif(bytes, info);
        // The tag is used when it is a SHORT of 1..8, as the format defines it; anything else
        // leaves the picture as stored.
        const bool usable = ref["orientation_type"] == "int16u" && ref["orientation"].size() == 1 &&
                            ref["orientation"][0] >= '1' && ref["orientation"][0] <= '8';
        EXPECT_EQ(info.hasOrientation, usable);
        EXPECT_EQ(std::to_string(info.orientation), usable ? ref["orientation"] : "1");
        orientations += usable;
        if (ref.count("thumbnail_offset")) {
            EXPECT_EQ(std::to_string(info.thumbnailOffset), ref["thumbnail_offset"]);
            EXPECT_EQ(std::to_string(info.thumbnailSize), ref["thumbnail_length"]);
            ++thumbnails;
        } else {
            EXPECT_EQ(info.thumbnailSize, 0u);
        }
    }
    // The fixtures hold all three kinds: a missing reference folder must not pass quietly.
    EXPECT_GE(jpegs, 10);
    EXPECT_GE(orientations, 8);
    EXPECT_GE(thumbnails, 3);
}

}  // namespace
