// The viewer's rules that need no window: request queue, cache, folder list, texts.
#include <gtest/gtest.h>
#include <windows.h>

#include "main-program/viewer/decode_queue.h"
#include "main-program/viewer/folder_list.h"
#include "main-program/viewer/image_cache.h"
#include "main-program/viewer/viewer_text.h"
#include "tests/support/test_paths.h"

namespace {

// Builds a request with only the id, path and preload flag set.
DecodeRequest Req(uint64_t id, const wchar_t* path, bool preload) {
    DecodeRequest r;
    r.id = id;
    r.path = path;
    r.preload = preload;
    return r;
}

// The queued paths in queue order, front first.
std::vector<std::wstring> Paths(const DecodeQueue& q) {
    std::vector<std::wstring> out;
    for (const auto& r : q.Items()) out.push_back(r.path);
    return out;
}

void Touch(const std::wstring& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
    // ASSERT in a void helper ends only the helper, not the calling test.
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

}  // namespace

// PushCurrent puts the new request at the front and removes every queued preload. An older current
// request stays, behind the new one.
TEST(DecodeQueue, CurrentRequestJumpsTheQueueAndRemovesPreloads) {
    DecodeQueue q;
    q.PushCurrent(Req(1, L"a", false));
    EXPECT_TRUE(q.PushPreload(Req(1, L"b", true)));
    EXPECT_TRUE(q.PushPreload(Req(1, L"c", true)));
    q.PushCurrent(Req(2, L"d", false));
    // The older current request keeps its place; the preloads are gone.
    EXPECT_EQ(Paths(q), (std::vector<std::wstring>{L"d", L"a"}));
    EXPECT_EQ(q.PopFront().id, 2u);
}

TEST(DecodeQueue, PreloadsBeyondEightQueuedAreDropped) {
    DecodeQueue q;
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(q.PushPreload(Req(0, L"p", true))) << i;
    // Each of the nine pushes is accepted, because it finds at most eight already queued.
    EXPECT_EQ(q.Size(), 9u);  // 8 queued: still accepted; 9 queued: dropped
    EXPECT_FALSE(q.PushPreload(Req(0, L"late", true)));
    EXPECT_EQ(q.Size(), 9u);
    // A current request clears all nine preloads.
    q.PushCurrent(Req(1, L"now", false));
    EXPECT_EQ(Paths(q), (std::vector<std::wstring>{L"now"}));
}

// Trace: shrinking uses the monitor box, or 3840 by 2160 when the monitor size is not positive.
// Without shrinking, the box is the limit passed in. An .svg or .SVG path takes the monitor box
// even without shrinking, since the extension is compared case-insensitively.
TEST(DecodeBox, MonitorWhenShrinkingDisplayLimitOtherwiseSvgAlwaysMonitor) {
    struct Case {
        const wchar_t* path;
        bool shrink;
        int monW, monH;
        int w, h;
    } cases[] = {
        {L"C:\\a.jpg", true, 1920, 1080, 1920, 1080},
        {L"C:\\a.jpg", true, 0, 0, 3840, 2160},
        {L"C:\\a.jpg", false, 1920, 1080, 16384, 16384},
        {L"C:\\a.SVG", false, 1920, 1080, 1920, 1080},
        {L"C:\\a.svg", false, 0, -5, 3840, 2160},
    };
    for (const Case& c : cases) {
        DecodeBox box = DecodeBoxFor(c.path, c.shrink, c.monW, c.monH, 16384);
        EXPECT_EQ(box.width, c.w) << c.path;
        EXPECT_EQ(box.height, c.h) << c.path;
    }
    EXPECT_EQ(DecodeBoxFor(L"a.png", false, 1, 1, 8192).width, 8192);
    // No box is larger than the bitmap the device can take, a monitor box included.
    struct Limited {
        const wchar_t* path;
        bool shrink;
        int monW, monH, limit, w, h;
    } limited[] = {
        {L"a.jpg", true, 7680, 4320, 4096, 4096, 4096},
        {L"a.svg", false, 7680, 4320, 4096, 4096, 4096},
        {L"a.jpg", true, 0, 0, 2048, 2048, 2048},
        {L"a.jpg", true, 1920, 1080, 4096, 1920, 1080},
        {L"a.jpg", false, 1920, 1080, 0, 16384, 16384},
    };
    for (const Limited& c : limited) {
        DecodeBox box = DecodeBoxFor(c.path, c.shrink, c.monW, c.monH, c.limit);
        EXPECT_EQ(box.width, c.w) << c.path << " " << c.limit;
        EXPECT_EQ(box.height, c.h) << c.path << " " << c.limit;
    }
}

// Animation frames always stay within the monitor (and the bitmap limit), whatever ShrinkLarge says.
TEST(DecodeBox, FramesOfAnAnimationStayWithinTheScreen) {
    struct Case {
        int monW, monH, limit, w, h;
    } cases[] = {
        {1920, 1080, 16384, 1920, 1080},
        {0, 0, 16384, 3840, 2160},
        {7680, 4320, 4096, 4096, 4096},
        {1280, 1024, 0, 1280, 1024},
    };
    for (const Case& c : cases) {
        // A frame box is the monitor, or 3840 by 2160 when the monitor size is not positive,
        // capped by the limit. A limit of 0 leaves it uncapped.
        DecodeBox box = FrameBoxFor(c.monW, c.monH, c.limit);
        EXPECT_EQ(box.width, c.w) << c.monW << "x" << c.monH << " " << c.limit;
        EXPECT_EQ(box.height, c.h) << c.monW << "x" << c.monH << " " << c.limit;
    }
}

TEST(ImageCache, KeepsFiveInInsertionOrderAndReplacesHitsInPlace) {
    ImageCache cache;
    auto img = [] { return std::make_shared<LoadedImage>(); };
    // Five entries fill the cache, p0 first.
    for (int i = 0; i < 5; ++i) cache.Store(L"C:\\p" + std::to_wstring(i) + L".jpg", img());
    auto replacement = img();
    cache.Store(L"c:\\P0.JPG", replacement);  // a hit, case-insensitive: no move
    ASSERT_EQ(cache.Entries().size(), 5u);
    EXPECT_EQ(cache.Entries()[0].image, replacement);
    cache.Store(L"C:\\p5.jpg", img());  // overflow removes the oldest inserted, p0
    ASSERT_EQ(cache.Entries().size(), 5u);
    EXPECT_EQ(cache.Find(L"C:\\p0.jpg"), nullptr);
    EXPECT_NE(cache.Find(L"C:\\P5.JPG"), nullptr);
    // Storing nullptr leaves no entry to find.
    cache.Store(L"C:\\fail.jpg", nullptr);  // failures are not cached
    EXPECT_EQ(cache.Find(L"C:\\fail.jpg"), nullptr);
    cache.Remove(L"c:\\p5.JPG");
    EXPECT_EQ(cache.Entries().size(), 4u);
}

// Only picture extensions are kept, compared case-insensitively. Names are sorted naturally, so
// IMG1 comes before img2 before img10. The directory named folder.jpg is never listed.
TEST(FolderList, PicturesOnlyInNaturalOrderHiddenOnRequest) {
    TempFolder dir;
    for (const wchar_t* name : {L"img10.jpg", L"img2.JPG", L"IMG1.png", L"notes.txt", L"noext", L"b.svg"}) {
        Touch(dir / name);
    }
    Touch(dir / L"secret.jpg", FILE_ATTRIBUTE_HIDDEN);
    Touch(dir / L"sys.gif", FILE_ATTRIBUTE_SYSTEM);
    CreateDirectoryW((dir / L"folder.jpg").c_str(), nullptr);

    EXPECT_EQ(BuildFolderList(dir.path(), false),
              (std::vector<std::wstring>{L"b.svg", L"IMG1.png", L"img2.JPG", L"img10.jpg"}));
    auto all = BuildFolderList(dir.path(), true);
    // Passing true adds the hidden and the system file to the four visible pictures.
    EXPECT_EQ(all.size(), 6u);
    EXPECT_TRUE(BuildFolderList(dir / L"missing", false).empty());
    EXPECT_TRUE(BuildFolderList(L"", false).empty());
}

TEST(FolderList, IndexStepsAndTheNameAfterRemoval) {
    std::vector<std::wstring> names{L"a.jpg", L"b.jpg", L"c.jpg"};
    // Names are matched case-insensitively, and an unknown name gives index 0.
    EXPECT_EQ(IndexOfName(names, L"B.JPG"), 1u);
    EXPECT_EQ(IndexOfName(names, L"notes.txt"), 0u);

    // StepIndex stops at the ends when the last argument is false and wraps around when it is
    // true. A single entry stays at 0 either way.
    EXPECT_EQ(StepIndex(2, +1, 3, false), 2u);
    EXPECT_EQ(StepIndex(2, +1, 3, true), 0u);
    EXPECT_EQ(StepIndex(0, -1, 3, false), 0u);
    EXPECT_EQ(StepIndex(0, -1, 3, true), 2u);
    EXPECT_EQ(StepIndex(1, +1, 3, false), 2u);
    EXPECT_EQ(StepIndex(0, +1, 1, true), 0u);

    // After a removal, the next name is chosen, or the previous one when the last was removed.
    // Removing the only name leaves an empty string.
    EXPECT_EQ(NameAfterRemoval(names, 0), L"b.jpg");
    EXPECT_EQ(NameAfterRemoval(names, 2), L"b.jpg");
    EXPECT_EQ(NameAfterRemoval({L"only.jpg"}, 0), L"");
}

TEST(ViewerText, TitleAndStatusParts) {
    // "[2/3]" appears only with true and a count above 1, so 1/1 shows the bare name.
    EXPECT_EQ(ViewerTitle(L"b.jpg", true, 2, 3), L"b.jpg  [2/3] \u2014 ZAV Glimra");
    EXPECT_EQ(ViewerTitle(L"b.jpg", false, 1, 0), L"b.jpg \u2014 ZAV Glimra");
    EXPECT_EQ(ViewerTitle(L"b.jpg", true, 1, 1), L"b.jpg \u2014 ZAV Glimra");
    EXPECT_EQ(StatusPositionText(L"b.jpg", true, 2, 3), L"2/3  b.jpg");
    EXPECT_EQ(StatusPositionText(L"b.jpg", false, 1, 0), L"b.jpg");
    EXPECT_EQ(StatusPositionText(L"x.txt", true, 1, 0), L"x.txt");
    EXPECT_EQ(StatusSizeText(4000, 3000), L"4000 \u00D7 3000");
    EXPECT_EQ(StatusSizeText(0, 3000), L"");
    EXPECT_EQ(StatusZoomText(0.36f), L"36 %");
    // 0.125 gives 12.5 %, which rounds half up to 13.
    EXPECT_EQ(StatusZoomText(0.125f), L"13 %");  // half rounds up
    EXPECT_EQ(StatusZoomText(32.0f), L"3200 %");
    // Part widths of 90, 160 and 130 are taken from the right edge: 1000 - 90 = 910, 910 - 160 =
    // 750, 750 - 130 = 620. At 200, 200 - 90 = 110, and the edges that would go negative are held
    // at 0.
    EXPECT_EQ(StatusPartEdges(1000), (std::array<int, 4>{620, 750, 910, 1000}));
    EXPECT_EQ(StatusPartEdges(200), (std::array<int, 4>{0, 0, 110, 200}));
}
