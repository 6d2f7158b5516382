// The preview pane's plain rules: the decoding box, the kind of a row and the arrival rule for
// posted results.
#include "main-program/browser/preview_pane.h"

#include <gtest/gtest.h>

#include "main-program/browser/list_items.h"

namespace {

// With shrink on, each side is doubled and then raised to at least 128, so 10x500 becomes 128x1000
// and 0x0 or negative sizes become 128x128. With shrink off, the box is always 0x0.
TEST(PreviewDecodeBox, TwiceTheClientWithAFloorOnlyWhenShrinking) {
    struct Case {
        int width, height;
        bool shrink;
        int wantWidth, wantHeight;
    };
    const Case cases[] = {
        {460, 700, true, 920, 1400},
        {64, 64, true, 128, 128},
        {10, 500, true, 128, 1000},  // a nearly closed pane still decodes a usable picture
        {0, 0, true, 128, 128},      // not yet laid out
        {-5, 30, true, 128, 128},
        {460, 700, false, 0, 0},     // no limit: full resolution
        {10, 10, false, 0, 0},
    };
    // The streamed size and flag name the failing case, since the loop has no separate test per
    // row.
    for (const Case& c : cases) {
        const PreviewBox box = PreviewDecodeBox(c.width, c.height, c.shrink);
        EXPECT_EQ(box.width, c.wantWidth) << c.width << "x" << c.height << " shrink=" << c.shrink;
        EXPECT_EQ(box.height, c.wantHeight) << c.width << "x" << c.height << " shrink=" << c.shrink;
    }
}

// The folder flag decides first and the picture flag next; only then does the extension, matched
// without regard to case, pick the kind.
TEST(PreviewKindOf, FollowsTheRowFlagsInTheTickOrder) {
    struct Case {
        const wchar_t* name;
        bool folder;
        bool picture;
        PreviewKind want;
    };
    // A folder named like a picture still comes out as a folder, because its row's flags win over
    // its name.
    const Case cases[] = {
        {L"photo.JPG", false, true, PreviewKind::Picture},
        {L"book.cbz", false, false, PreviewKind::Comic},
        {L"BOOK.CBR", false, false, PreviewKind::Comic},
        {L"plan.dwg", false, false, PreviewKind::Drawing},
        {L"part.stl", false, false, PreviewKind::Model},
        {L"data.json", false, false, PreviewKind::Json},
        {L"linux.torrent", false, false, PreviewKind::Torrent},
        {L"notes.txt", false, false, PreviewKind::Other},
        {L"noextension", false, false, PreviewKind::Other},
        {L"holiday.jpg", true, false, PreviewKind::Folder},  // a folder whose name looks like a picture
        {L"sub", true, false, PreviewKind::Folder},
    };
    for (const Case& c : cases) {
        FolderEntry entry;
        entry.name = c.name;
        entry.isFolder = c.folder;
        entry.isPicture = c.picture;
        EXPECT_EQ(PreviewKindOf(MakeRow(entry)), c.want) << testing::PrintToString(std::wstring(c.name));
    }
    // The parent row built by MakeParentRow counts as a folder too, though it comes from no
    // FolderEntry.
    EXPECT_EQ(PreviewKindOf(MakeParentRow()), PreviewKind::Folder);
}

// The generation is checked first: an old one is dropped even when its path matches or no picture
// came. Only after that is the path compared, ignoring case. A matching result with no picture
// gives Fail.
TEST(JudgePreviewResult, GenerationFirstThenPathIgnoringCase) {
    // The picture is set only when asked for, so a false flag here models a result that brought no
    // picture.
    auto result = [](uint64_t generation, const wchar_t* path, bool picture) {
        PreviewResult r;
        r.generation = generation;
        r.path = path;
        if (picture) r.picture = std::make_shared<LoadedImage>();
        return r;
    };
    struct Case {
        PreviewResult r;
        uint64_t current;
        const wchar_t* previewPath;
        PreviewVerdict want;
    };
    // An empty preview path matches no result, so it gives DropOtherPath.
    const Case cases[] = {
        {result(3, L"C:\\p\\a.jpg", true), 3, L"C:\\p\\a.jpg", PreviewVerdict::Show},
        {result(3, L"C:\\p\\a.jpg", true), 3, L"c:\\P\\A.JPG", PreviewVerdict::Show},
        {result(3, L"C:\\p\\a.jpg", false), 3, L"C:\\p\\a.jpg", PreviewVerdict::Fail},
        {result(3, L"C:\\p\\a.jpg", true), 3, L"C:\\p\\b.jpg", PreviewVerdict::DropOtherPath},
        {result(3, L"C:\\p\\a.jpg", true), 3, L"", PreviewVerdict::DropOtherPath},
        // An old folder's result is dropped even when the path happens to be previewed again.
        {result(2, L"C:\\p\\a.jpg", true), 3, L"C:\\p\\a.jpg", PreviewVerdict::DropOldGeneration},
        {result(2, L"C:\\p\\a.jpg", false), 3, L"C:\\p\\b.jpg", PreviewVerdict::DropOldGeneration},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JudgePreviewResult(c.r, c.current, c.previewPath), c.want)
            << testing::PrintToString(c.r.path) << " vs " << testing::PrintToString(std::wstring(c.previewPath));
    }
}

}  // namespace
