// Rows of the file list: kinds from extensions, building rows from entries, finding rows by
// name, and the per-row texts of the four columns.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/com_init.h"
#include "common/image_decoder.h"
#include "common/text_format.h"
#include "main-program/browser/item_info.h"
#include "main-program/browser/list_items.h"
#include "tests/support/test_paths.h"

namespace {

// Builds a file entry the way a folder listing would. Only isPicture is filled from the name here,
// so any other kind flag a row shows must come from MakeRow itself. Size and time default to zero.
FolderEntry File(const std::wstring& name, uint64_t size = 0, uint64_t modified = 0) {
    FolderEntry e;
    e.name = name;
    e.size = size;
    e.modified = modified;
    e.isPicture = IsImageFile(name);
    return e;
}

// Builds a folder entry with isFolder as its only flag. Tests can then give folders picture or
// video names and check that no kind turns on.
FolderEntry Folder(const std::wstring& name, uint64_t modified = 0) {
    FolderEntry e;
    e.name = name;
    e.modified = modified;
    e.isFolder = true;
    return e;
}

// Turns names into rows in the given order, so a row's index equals its position in the braces.
// The literal ".." becomes the parent row from MakeParentRow, not a file named "..".
std::vector<ListItem> Rows(std::initializer_list<const wchar_t*> names) {
    std::vector<ListItem> rows;
    for (const wchar_t* name : names) {
        rows.push_back(std::wstring(name) == L".." ? MakeParentRow() : MakeRow(File(name)));
    }
    return rows;
}

// A 3 x 2 24-bit BMP, the smallest picture WIC reads everywhere.
bool WriteSmallBmp(const std::wstring& path) {
    // A row of 3 pixels takes 3 x 3 = 9 bytes, padded up to the 4-byte multiple BMP rows require,
    // which gives 12. Two rows give 24 pixel bytes. Adding the 14-byte file header and the 40-byte
    // info header (54 in all) makes a 78-byte file.
    const uint32_t rowBytes = 12, pixelBytes = rowBytes * 2, total = 54 + pixelBytes;
    std::vector<uint8_t> b(total, 0);
    auto put16 = [&](size_t at, uint16_t v) { b[at] = uint8_t(v); b[at + 1] = uint8_t(v >> 8); };
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i)); };
    b[0] = 'B';
    b[1] = 'M';
    // The fields follow the BMP layout: file size at offset 2, pixel data start at 10, info header
    // size at 14, width at 18, height at 22, planes at 26, bits per pixel at 28 and pixel byte
    // count at 34. The compression field at 30 stays zero, meaning uncompressed RGB.
    put32(2, total);
    put32(10, 54);
    put32(14, 40);
    put32(18, 3);
    put32(22, 2);
    put16(26, 1);
    put16(28, 24);
    put32(34, pixelBytes);
    // Every pixel byte gets the same value; only the dimensions and depth are read back, never the
    // colours.
    for (size_t i = 54; i < total; ++i) b[i] = 0x80;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // Share mode 0 with CREATE_ALWAYS replaces any earlier file. A failed open returns false, so
    // the caller's ASSERT stops the test.
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(h, b.data(), total, &written, nullptr);
    CloseHandle(h);
    // Success needs both a successful write call and the full byte count; a short write also
    // returns false.
    return ok && written == total;
}

}  // namespace

// ---------------------------------------------------------------- kinds

struct KindCase {
    const wchar_t* name;
    // One flag per kind, in the column order of the table below.
    bool picture, video, comic, drawing, torrent, model, json;
};

class KindFlagsTest : public ::testing::TestWithParam<KindCase> {};

// Kinds come only from the last extension and ignore case. So old.tar.cbz is a comic and
// data.json.txt is not JSON. A name with no dot or a trailing dot has no kind, while ".json"
// counts as JSON although it is all extension.
TEST_P(KindFlagsTest, FileKindsComeFromTheExtension) {
    const KindCase& k = GetParam();
    const ListItem row = MakeRow(File(k.name));
    EXPECT_EQ(row.isPicture, k.picture);
    EXPECT_EQ(row.isVideo, k.video);
    EXPECT_EQ(row.isComic, k.comic);
    EXPECT_EQ(row.isDrawing, k.drawing);
    EXPECT_EQ(row.isTorrent, k.torrent);
    EXPECT_EQ(row.isModel, k.model);
    EXPECT_EQ(row.isJson, k.json);
    EXPECT_FALSE(row.isFolder);
    EXPECT_FALSE(row.isParent);
}

// Reuses every table name as a folder name. A folder called a.jpg or data.json must still get no
// file kind.
TEST_P(KindFlagsTest, FoldersHaveNoFileKinds) {
    const ListItem row = MakeRow(Folder(GetParam().name));
    EXPECT_TRUE(row.isFolder);
    EXPECT_FALSE(row.isPicture || row.isVideo || row.isComic || row.isDrawing || row.isTorrent || row.isModel ||
                 row.isJson);
}

INSTANTIATE_TEST_SUITE_P(
    Extensions, KindFlagsTest,
    ::testing::Values(
        //         name                 pic    video  comic  dwg    torr   model  json
        KindCase{L"a.jpg",              true,  false, false, false, false, false, false},
        KindCase{L"A.SVG",              true,  false, false, false, false, false, false},
        KindCase{L"clip.mkv",           false, true,  false, false, false, false, false},
        KindCase{L"CLIP.MP4",           false, true,  false, false, false, false, false},
        KindCase{L"c.avi",              false, true,  false, false, false, false, false},
        KindCase{L"c.ts",               false, true,  false, false, false, false, false},
        KindCase{L"c.Mts",              false, true,  false, false, false, false, false},
        KindCase{L"c.wmv",              false, true,  false, false, false, false, false},
        KindCase{L"c.3gp",              false, true,  false, false, false, false, false},
        // Videos for the player, but not marked as videos in the list.
        KindCase{L"c.mov",              false, false, false, false, false, false, false},
        KindCase{L"c.webm",             false, false, false, false, false, false, false},
        KindCase{L"c.m2ts",             false, false, false, false, false, false, false},
        KindCase{L"c.mpeg",             false, false, false, false, false, false, false},
        KindCase{L"book.cbz",           false, false, true,  false, false, false, false},
        KindCase{L"book.CBR",           false, false, true,  false, false, false, false},
        KindCase{L"old.tar.cbz",        false, false, true,  false, false, false, false},
        KindCase{L"plan.dwg",           false, false, false, true,  false, false, false},
        KindCase{L"linux.torrent",      false, false, false, false, true,  false, false},
        KindCase{L"part.stl",           false, false, false, false, false, true,  false},
        KindCase{L"part.STEP",          false, false, false, false, false, true,  false},
        KindCase{L"part.stp",           false, false, false, false, false, true,  false},
        KindCase{L"data.json",          false, false, false, false, false, false, true},
        KindCase{L".json",              false, false, false, false, false, false, true},
        KindCase{L"json",               false, false, false, false, false, false, false},
        KindCase{L"data.json.txt",      false, false, false, false, false, false, false},
        KindCase{L"noextension",        false, false, false, false, false, false, false},
        KindCase{L"trailing.",          false, false, false, false, false, false, false},
        KindCase{L"日本.jpg",           true,  false, false, false, false, false, false},
        KindCase{L"\U0001F600.mp4",     false, true,  false, false, false, false, false},
        KindCase{L"",                   false, false, false, false, false, false, false}));

// The list marks seven video extensions while the player table holds fourteen. Each of the seven
// must pass IsVideoFile, so a row marked as video is also a video to the player. The other table
// sizes are pinned, so adding an extension shows up here.
TEST(ListExtensionTables, ListVideosAreTheSevenNamedAndASubsetOfThePlayerVideos) {
    EXPECT_EQ(kListVideoExtensions.size(), 7u);
    EXPECT_EQ(kVideoExtensions.size(), 14u);
    for (const wchar_t* ext : kListVideoExtensions) EXPECT_TRUE(IsVideoFile(std::wstring(L"x") + ext)) << ext;
    EXPECT_EQ(kComicExtensions.size(), 2u);
    EXPECT_EQ(kDrawingExtensions.size(), 1u);
    EXPECT_EQ(kTorrentExtensions.size(), 1u);
    EXPECT_EQ(kModelExtensions.size(), 3u);
    EXPECT_EQ(kJsonExtensions.size(), 1u);
}

// ---------------------------------------------------------------- BuildItems

struct ParentCase {
    const wchar_t* folder;
    bool hasParent;
};

class BuildItemsParentTest : public ::testing::TestWithParam<ParentCase> {};

// The ".." row comes first only when the folder has something above it. The entries follow, so the
// last row is the single file passed in.
TEST_P(BuildItemsParentTest, ParentRowOnlyBelowARoot) {
    const std::vector<ListItem> rows = BuildItems(GetParam().folder, {File(L"a.jpg")});
    ASSERT_EQ(rows.size(), GetParam().hasParent ? 2u : 1u);
    EXPECT_EQ(rows[0].isParent, GetParam().hasParent);
    EXPECT_EQ(rows.back().name, L"a.jpg");
}

INSTANTIATE_TEST_SUITE_P(Folders, BuildItemsParentTest,
                         ::testing::Values(ParentCase{L"C:\\", false}, ParentCase{L"C:", false},
                                           ParentCase{L"z:\\", false}, ParentCase{L"C:\\Photos", true},
                                           ParentCase{L"C:\\Photos\\", true}, ParentCase{L"C:\\a\\b", true},
                                           ParentCase{L"\\\\server\\share", false},
                                           ParentCase{L"\\\\server\\share\\", false},
                                           ParentCase{L"\\\\server\\share\\sub", true},
                                           ParentCase{L"\\\\?\\C:\\", false}, ParentCase{L"\\\\?\\C:\\x", true}));

// A non-root folder with no entries still yields the parent row. It is named "..", marked as a
// folder, has zero size and time, and has thumbSlot -1, the same value every fresh row starts
// with.
TEST(BuildItems, ParentRowIsAFolderWithNothingElse) {
    const std::vector<ListItem> rows = BuildItems(L"C:\\Photos", {});
    ASSERT_EQ(rows.size(), 1u);
    const ListItem& up = rows[0];
    EXPECT_EQ(up.name, L"..");
    EXPECT_TRUE(up.isFolder);
    EXPECT_TRUE(up.isParent);
    EXPECT_EQ(up.size, 0u);
    EXPECT_EQ(up.modified, 0u);
    EXPECT_FALSE(up.isPicture);
    EXPECT_EQ(up.thumbSlot, -1);
}

TEST(BuildItems, CopiesEntriesInOrderWithFreshState) {
    const std::vector<FolderEntry> entries = {Folder(L"sub", 777), File(L"b.png", 2048, 555), File(L"a.cbz", 9, 1)};
    const std::vector<ListItem> rows = BuildItems(L"C:\\", entries);
    ASSERT_EQ(rows.size(), 3u);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].name, entries[i].name);
        EXPECT_EQ(rows[i].size, entries[i].size);
        EXPECT_EQ(rows[i].modified, entries[i].modified);
        EXPECT_EQ(rows[i].isFolder, entries[i].isFolder);
        EXPECT_EQ(rows[i].isPicture, entries[i].isPicture);
        EXPECT_FALSE(rows[i].isParent);
        EXPECT_EQ(rows[i].thumbSlot, -1);
        EXPECT_FALSE(rows[i].thumbRequested);
        EXPECT_FALSE(rows[i].infoRequested);
        EXPECT_TRUE(rows[i].infoText.empty());
        EXPECT_EQ(rows[i].width, 0u);
        EXPECT_EQ(rows[i].height, 0u);
    }
    EXPECT_TRUE(rows[1].isPicture);
    EXPECT_TRUE(rows[2].isComic);
}

// ---------------------------------------------------------------- finding rows

TEST(FindName, ExactNameIgnoringCaseComesFirst) {
    // FindName first matches the whole name ignoring case. So PHOTO.JPG finds Photo.jpg at 2, not
    // photo.png at 1, although both share a stem. FindNameNoCase does only this step, so a bare
    // stem like "other" finds nothing.
    const auto rows = Rows({L"..", L"photo.png", L"Photo.jpg", L"other.jpg"});
    EXPECT_EQ(FindName(rows, L"PHOTO.JPG"), 2);
    EXPECT_EQ(FindName(rows, L"photo.png"), 1);
    EXPECT_EQ(FindName(rows, L".."), 0);
    EXPECT_EQ(FindNameNoCase(rows, L"OTHER.jpg"), 3);
    EXPECT_EQ(FindNameNoCase(rows, L"other"), -1);
}

TEST(FindName, FallsBackToTheNameWithoutExtension) {
    // After converting photo.heic to JPEG the old name still finds the new file.
    const auto rows = Rows({L"..", L"a.jpg", L"Photo.jpg", L"photo.png"});
    EXPECT_EQ(FindName(rows, L"photo.heic"), 2);
    EXPECT_EQ(FindName(rows, L"photo"), 2);
    EXPECT_EQ(FindName(rows, L"b.jpg"), -1);
    EXPECT_EQ(FindName(rows, L"archive.tar.gz"), -1);
    EXPECT_EQ(FindName(Rows({L"archive.tar.bz2"}), L"archive.tar.gz"), 0);
}

TEST(FindName, DotFilesAndTheParentRowAreNotFoundByStem) {
    const auto rows = Rows({L"..", L".gitignore"});
    EXPECT_EQ(FindName(rows, L".bashrc"), -1);
    EXPECT_EQ(FindName(rows, L"."), -1);
    EXPECT_EQ(FindName(rows, L".gitignore"), 1);
    EXPECT_EQ(FindName({}, L"a.jpg"), -1);
}

// The hint index is used only when it is in range and that row's name equals the wanted one
// including case. Otherwise the rows are searched for an exact, case-sensitive match: a hint of 1
// for b.jpg lands on 2, and B.JPG goes to 3 rather than 2.
TEST(FindRowForResult, UsesTheHintOnlyWhileTheNameStillMatchesExactly) {
    const auto rows = Rows({L"..", L"a.jpg", L"b.jpg", L"B.JPG"});
    EXPECT_EQ(FindRowForResult(rows, 2, L"b.jpg"), 2);
    EXPECT_EQ(FindRowForResult(rows, 1, L"b.jpg"), 2);   // the row moved
    EXPECT_EQ(FindRowForResult(rows, 2, L"B.JPG"), 3);   // names compare exactly
    EXPECT_EQ(FindRowForResult(rows, 99, L"a.jpg"), 1);  // stale index
    EXPECT_EQ(FindRowForResult(rows, -1, L"a.jpg"), 1);
    EXPECT_EQ(FindRowForResult(rows, 1, L"gone.jpg"), -1);
}

// ---------------------------------------------------------------- texts of a row

struct InfoTextCase {
    uint32_t width, height, bits;
    const wchar_t* format;
    const wchar_t* text;
};

class InfoTextTest : public ::testing::TestWithParam<InfoTextCase> {};

// The text is width x height x bits followed by "b", a space and the format, with numbers printed
// in full up to the uint32 maximum. An empty format still leaves the trailing space. A zero width
// or height gives an empty text whatever the rest holds.
TEST_P(InfoTextTest, FormatsWidthHeightDepthAndFormat) {
    const InfoTextCase& c = GetParam();
    ImageInfo info;
    info.width = c.width;
    info.height = c.height;
    info.bitsPerPixel = c.bits;
    info.format = c.format;
    EXPECT_EQ(InfoText(info), c.text);
}

INSTANTIATE_TEST_SUITE_P(Infos, InfoTextTest,
                         ::testing::Values(InfoTextCase{640, 480, 24, L"jpeg", L"640x480x24b jpeg"},
                                           InfoTextCase{1, 1, 1, L"png", L"1x1x1b png"},
                                           InfoTextCase{4294967295u, 4294967295u, 128, L"tiff",
                                                        L"4294967295x4294967295x128b tiff"},
                                           InfoTextCase{16, 16, 0, L"", L"16x16x0b "},
                                           InfoTextCase{0, 0, 32, L"svg", L""},
                                           InfoTextCase{0, 480, 24, L"jpeg", L""}));

// Column 0 is the name, 1 the size, 2 the modified time and 3 the properties. The parent row shows
// only its name. A folder shows a time and the folder word but no size, and a file shows its
// infoText. Any column index above 3 or below 0 gives an empty text.
TEST(RowTexts, ColumnsOfParentFolderAndFile) {
    const ListItem up = MakeParentRow();
    ListItem folder = MakeRow(Folder(L"Отпуск", 133534224000000000ull));
    ListItem file = MakeRow(File(L"kot.jpg", 1536000, 133534224000000000ull));
    file.infoText = L"640x480x24b jpeg";
    FILETIME ft;
    // The 64-bit modified value is split into FILETIME's low and high 32-bit halves. The expected
    // text then comes from the same FormatFileTime the row uses.
    ft.dwLowDateTime = static_cast<DWORD>(133534224000000000ull & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(133534224000000000ull >> 32);

    EXPECT_EQ(ColumnText(up, 0), L"..");
    EXPECT_EQ(ColumnText(up, 1), L"");
    EXPECT_EQ(ColumnText(up, 2), L"");
    EXPECT_EQ(ColumnText(up, 3), L"");

    EXPECT_EQ(ColumnText(folder, 0), L"Отпуск");
    EXPECT_EQ(ColumnText(folder, 1), L"");
    EXPECT_EQ(ColumnText(folder, 2), FormatFileTime(ft));
    EXPECT_FALSE(ColumnText(folder, 2).empty());
    EXPECT_EQ(ColumnText(folder, 3), L"Папка");

    EXPECT_EQ(ColumnText(file, 0), L"kot.jpg");
    EXPECT_EQ(ColumnText(file, 1), FormatSizeKB(1536000));
    EXPECT_EQ(ColumnText(file, 2), FormatFileTime(ft));
    EXPECT_EQ(ColumnText(file, 3), L"640x480x24b jpeg");
    EXPECT_EQ(ColumnText(file, 4), L"");
    EXPECT_EQ(ColumnText(file, -1), L"");

    // A one-byte file still shows 1 KB while an empty file shows 0 KB. A picture whose information
    // was never read has an empty properties text.
    EXPECT_EQ(SizeText(MakeRow(File(L"tiny.txt", 1))), L"1 KB");
    EXPECT_EQ(SizeText(MakeRow(File(L"empty.txt", 0))), L"0 KB");
    EXPECT_EQ(PropertiesText(MakeRow(File(L"unknown.png"))), L"");
}

// Every folder row, including the parent row and a folder named a.jpg, gets the key "<dir>". Files
// use their extension with the dot, lower-cased beyond ASCII (ÄÖÜ becomes äöü). A file without an
// extension gets an empty key.
TEST(RowTexts, IconKeyIsTheLowerCaseExtensionOrDir) {
    EXPECT_EQ(IconKey(MakeParentRow()), L"<dir>");
    EXPECT_EQ(IconKey(MakeRow(Folder(L"a.jpg"))), L"<dir>");
    EXPECT_EQ(IconKey(MakeRow(File(L"A.JPG"))), L".jpg");
    EXPECT_EQ(IconKey(MakeRow(File(L"Track.ÄÖÜ"))), L".äöü");
    EXPECT_EQ(IconKey(MakeRow(File(L"README"))), L"");
}

// A file's path adds exactly one backslash whether or not the folder ends with one. For the parent
// row the last component is dropped, leaving no trailing backslash except at a drive root, as
// C:\Photos goes up to C:\.
TEST(RowTexts, FullPathJoinsOnceAndGoesUpForTheParentRow) {
    const ListItem file = MakeRow(File(L"a.jpg"));
    EXPECT_EQ(RowFullPath(L"C:\\Photos", file), L"C:\\Photos\\a.jpg");
    EXPECT_EQ(RowFullPath(L"C:\\Photos\\", file), L"C:\\Photos\\a.jpg");
    EXPECT_EQ(RowFullPath(L"C:\\", file), L"C:\\a.jpg");
    EXPECT_EQ(RowFullPath(L"C:\\Photos\\2024", MakeParentRow()), L"C:\\Photos");
    EXPECT_EQ(RowFullPath(L"C:\\Photos", MakeParentRow()), L"C:\\");
    EXPECT_EQ(RowFullPath(L"\\\\nas\\pics\\2024", MakeParentRow()), L"\\\\nas\\pics");
}

// WantsInfo is true only for a picture file row whose information was neither requested nor
// already known. RowsWithoutInfo checks only the request flag: d.svg already holds a text but was
// never requested, so it is listed with a.jpg as {1, 4}, while c.png is left out.
TEST(RowTexts, InformationIsWantedOnceForPicturesOnly) {
    std::vector<ListItem> rows = Rows({L"..", L"a.jpg", L"b.txt", L"c.png", L"d.svg"});
    rows.push_back(MakeRow(Folder(L"e.jpg")));
    EXPECT_FALSE(WantsInfo(rows[0]));
    EXPECT_TRUE(WantsInfo(rows[1]));
    EXPECT_FALSE(WantsInfo(rows[2]));
    EXPECT_FALSE(WantsInfo(rows[5]));
    rows[3].infoRequested = true;
    rows[4].infoText = L"known";
    EXPECT_FALSE(WantsInfo(rows[3]));
    EXPECT_FALSE(WantsInfo(rows[4]));
    // A click on the information column asks for every picture never asked about.
    EXPECT_EQ(RowsWithoutInfo(rows), (std::vector<int>{1, 4}));
}

// WIC decoding needs COM on the calling thread, so an apartment is entered first and the test
// stops if that fails. The Cyrillic file name checks that wide paths reach the decoder.
TEST(RowTexts, ReadsTheInformationOfARealPicture) {
    ScopedComInit com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ASSERT_TRUE(com);
    TempFolder folder;
    ASSERT_TRUE(WriteSmallBmp(folder / L"маленький.bmp"));
    const PictureInfo info = ReadPictureInfo(folder / L"маленький.bmp");
    EXPECT_EQ(info.text, L"3x2x24b bmp");
    EXPECT_EQ(info.width, 3u);
    EXPECT_EQ(info.height, 2u);

    // Not a picture, and no file at all: no text and no size.
    HANDLE h = CreateFileW((folder / L"fake.jpg").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    // A .jpg name over ten bytes of plain text means the extension says picture but the decoder
    // must refuse the content.
    WriteFile(h, "not a jpeg", 10, &written, nullptr);
    CloseHandle(h);
    // A decode failure and a missing file must look the same to the caller: empty text and zero
    // size.
    for (const wchar_t* name : {L"fake.jpg", L"missing.png"}) {
        const PictureInfo none = ReadPictureInfo(folder / name);
        EXPECT_EQ(none.text, L"") << name;
        EXPECT_EQ(none.width, 0u) << name;
        EXPECT_EQ(none.height, 0u) << name;
    }
    // SVG reports no size without being opened.
    const PictureInfo svg = ReadPictureInfo(folder / L"drawing.svg");
    EXPECT_EQ(svg.text, L"");
    EXPECT_EQ(svg.width, 0u);
}
