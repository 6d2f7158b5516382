// The frame worker with its real readers: opening the preview clips (through the source reader
// where the runtime decodes them, through ffmpeg.exe otherwise), frames arriving as posted
// messages with the right size and colours, and stale frames of a previous file.
#include "video-editor/preview/frame_worker.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <vector>

#include "common/posted_payload.h"
#include "tests/support/test_paths.h"
#include "tests/support/window_driver.h"
#include "video-editor/kp_messages.h"

namespace {

constexpr DWORD kPatience = 90000;  // against hangs only: ffmpeg under the runtime starts slowly

// Collects what the sink window receives. It owns each payload, so pointers handed out by the
// fixture stay valid for the whole test.
struct Arrived {
    FrameWorker* worker = nullptr;
    std::vector<std::unique_ptr<OpenResult>> opened;
    std::vector<std::unique_ptr<VideoFrame>> frames;
    std::vector<bool> frameWasCurrent;  // judged on arrival, as the window does
};

// Each posted LPARAM carries an owned object, which TakeOwned turns back into a unique_ptr. Until
// SetUp stores the Arrived pointer, messages fall through to DefWindowProcW.
LRESULT CALLBACK SinkProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* arrived = reinterpret_cast<Arrived*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (arrived && msg == WM_APP_OPENED) {
        arrived->opened.push_back(TakeOwned<OpenResult>(lp));
        return 0;
    }
    if (arrived && msg == WM_APP_FRAME) {
        auto frame = TakeOwned<VideoFrame>(lp);
        // IsCurrent is asked at the moment the frame arrives, so a later Open cannot change the
        // verdict recorded for an earlier frame.
        arrived->frameWasCurrent.push_back(arrived->worker->IsCurrent(frame->generation));
        arrived->frames.push_back(std::move(frame));
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

class FrameWorkerTest : public ::testing::Test {
protected:
    // A message-only window (HWND_MESSAGE) receives the worker's posts. RegisterClassW simply
    // fails once the class already exists from an earlier test, and creating the window still
    // works.
    void SetUp() override {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = SinkProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"KPFrameSink";
        RegisterClassW(&wc);
        sink_ = CreateWindowW(L"KPFrameSink", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                              nullptr);
        ASSERT_TRUE(sink_);
        // The user data is set before the worker exists, so every message the worker posts finds
        // its Arrived record.
        SetWindowLongPtrW(sink_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&arrived_));
        worker_ = std::make_unique<FrameWorker>(sink_);
        arrived_.worker = worker_.get();
    }
    void TearDown() override {
        // The worker goes first, then the payloads still queued for both messages are taken, and
        // only then is the window destroyed.
        worker_.reset();
        DrainOwned<OpenResult>(sink_, WM_APP_OPENED);
        DrainOwned<VideoFrame>(sink_, WM_APP_FRAME);
        DestroyWindow(sink_);
    }

    // Returns the first result that arrives after the call, or nullptr if none comes within
    // kPatience. The pointer stays valid even as the vector grows, because each result is held by
    // its own unique_ptr.
    const OpenResult* OpenAndWait(const std::wstring& fixture, ReaderChoice choice = ReaderChoice::Best) {
        const size_t before = arrived_.opened.size();
        const int32_t generation = worker_->Open(FixturePath(fixture), choice);
        if (!PumpUntil([&] { return arrived_.opened.size() > before; }, kPatience)) return nullptr;
        const OpenResult* result = arrived_.opened.back().get();
        // The generation that Open returns must be the one carried by its result.
        EXPECT_EQ(result->generation, generation);
        return result;
    }
    // Returns whichever frame arrives next after the request, which a test then checks by time and
    // generation.
    const VideoFrame* FrameAt(double seconds) {
        const size_t before = arrived_.frames.size();
        worker_->RequestFrame(seconds);
        if (!PumpUntil([&] { return arrived_.frames.size() > before; }, kPatience)) return nullptr;
        return arrived_.frames.back().get();
    }

    HWND sink_ = nullptr;
    Arrived arrived_;
    std::unique_ptr<FrameWorker> worker_;
};

// The colour at (x, y) of a frame, as COLORREF.
COLORREF Pixel(const VideoFrame& f, int x, int y) {
    // Frames are rows of 4-byte BGRA pixels with no padding. For example, (2, 1) in a 64-wide
    // frame starts at byte (64 + 2) times 4, which is 264.
    const uint8_t* p = f.pixels.data() + (size_t(y) * f.width + x) * 4;
    return RGB(p[2], p[1], p[0]);
}

struct Expect {
    int x, y;
    COLORREF colour;
};

TEST_F(FrameWorkerTest, OpensClipsAndDeliversFrames) {
    const COLORREF red = RGB(200, 40, 40);
    // Each case gives the expected size, duration, sound and pixel colours. mustUseFfmpeg is set
    // where only the ffmpeg path can produce the result.
    const struct {
        const wchar_t* fixture;
        ReaderChoice choice;
        int width, height;
        double duration;
        bool sound;
        bool mustUseFfmpeg;
        double frameAt;
        std::vector<Expect> pixels;
    } cases[] = {
        {L"kp-solid.mp4", ReaderChoice::Best, 64, 48, 2, true, false, 0.5, {{2, 2, red}, {60, 44, red}, {32, 24, red}}},
        {L"kp-solid.mp4", ReaderChoice::FfmpegOnly, 64, 48, 2, true, true, 0.5, {{2, 2, red}, {60, 44, red}}},
        {L"kp-halves.mp4", ReaderChoice::Best, 96, 64, 3, false, false, 1.5,
         {{10, 5, RGB(240, 240, 240)}, {10, 40, RGB(32, 64, 208)}, {80, 40, RGB(32, 192, 64)}}},
        {L"kp-halves.mp4", ReaderChoice::FfmpegOnly, 96, 64, 3, false, true, 1.5,
         {{10, 5, RGB(240, 240, 240)}, {10, 40, RGB(32, 64, 208)}, {80, 40, RGB(32, 192, 64)}}},
        // Before 1 s the band is not there yet.
        {L"kp-halves.mp4", ReaderChoice::FfmpegOnly, 96, 64, 3, false, true, 0.5,
         {{10, 5, RGB(32, 64, 208)}, {80, 5, RGB(32, 192, 64)}}},
        // Tagged to be turned: ffmpeg turns it, so width and height swap.
        {L"kp-rotated.mp4", ReaderChoice::Best, 48, 64, 2, true, true, 0.5, {{2, 2, red}, {44, 60, red}}},
        {L"kp-odd.mp4", ReaderChoice::Best, 65, 49, 1, false, false, 0.5, {{0, 0, red}, {64, 48, red}}},
        // No container: the duration is unknown, and only the start can be found (the first
        // preview time of such a video).
        {L"kp-raw.h264", ReaderChoice::Best, 64, 48, 0, false, false, 0, {{2, 2, red}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::string(c.fixture, c.fixture + wcslen(c.fixture))
                                          << (c.choice == ReaderChoice::FfmpegOnly ? " through ffmpeg" : ""));
        const OpenResult* opened = OpenAndWait(c.fixture, c.choice);
        ASSERT_TRUE(opened);
        ASSERT_TRUE(opened->succeeded);
        EXPECT_EQ(opened->info.width, c.width);
        EXPECT_EQ(opened->info.height, c.height);
        // Durations are allowed 0.1 s of slack, and frame rates 0.5 frames per second.
        EXPECT_NEAR(opened->info.duration, c.duration, 0.1);
        EXPECT_NEAR(opened->info.fps, 25, 0.5);
        EXPECT_EQ(opened->hasSound, c.sound);
        // With ReaderChoice::Best either reader may win, so the path is asserted only where it is
        // required and is otherwise just printed.
        if (c.mustUseFfmpeg) {
            EXPECT_TRUE(opened->info.throughFfmpeg);
        }
        std::printf("%ls: preview through %s\n", c.fixture, opened->info.throughFfmpeg ? "ffmpeg" : "the source reader");

        const VideoFrame* frame = FrameAt(c.frameAt);
        ASSERT_TRUE(frame);
        // The frame must carry the generation of the open just made and be judged current on
        // arrival.
        EXPECT_TRUE(arrived_.frameWasCurrent.back());
        EXPECT_EQ(frame->generation, opened->generation);
        EXPECT_DOUBLE_EQ(frame->time, c.frameAt);
        ASSERT_EQ(frame->width, c.width);
        ASSERT_EQ(frame->height, c.height);
        // For example, 64 by 48 at 4 bytes per pixel is 12288 bytes.
        ASSERT_EQ(frame->pixels.size(), size_t(c.width) * c.height * 4);
        // Starting at byte 3 and stepping by 4 visits every alpha byte; each one must be fully
        // opaque.
        for (size_t i = 3; i < frame->pixels.size(); i += 4) ASSERT_EQ(frame->pixels[i], 255) << i;
        for (const Expect& e : c.pixels) {
            const COLORREF seen = Pixel(*frame, e.x, e.y);
            // 24 per channel allows for decoding differences between the two readers.
            EXPECT_TRUE(ColourNear(seen, e.colour, 24))
                << "at " << e.x << "," << e.y << " seen " << int(GetRValue(seen)) << "," << int(GetGValue(seen))
                << "," << int(GetBValue(seen));
        }
    }
}

TEST_F(FrameWorkerTest, FileThatIsNoVideoFails) {
    // Both a file with no video and a missing path must still produce a result: it fails and
    // reports width 0.
    for (const wchar_t* fixture : {L"kp-not-video.mp4", L"no-such-file.mp4"}) {
        const OpenResult* opened = OpenAndWait(fixture);
        ASSERT_TRUE(opened);
        EXPECT_FALSE(opened->succeeded);
        EXPECT_EQ(opened->info.width, 0);
    }
    // Without a reader no frame comes, and the worker still answers the next open.
    worker_->RequestFrame(0);
    // Half a second is given for any frame that might still arrive before checking that none did.
    PumpFor(500);
    EXPECT_TRUE(arrived_.frames.empty());
    const OpenResult* opened = OpenAndWait(L"kp-solid.mp4");
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->succeeded);
}

TEST_F(FrameWorkerTest, OpensAFileWhosePathHasSpacesAndCyrillic) {
    TempFolder folder;
    const std::wstring name = L"Моё видео (копия).mp4";
    // The copy's name has spaces, brackets and Cyrillic letters, so the path must reach the reader
    // unchanged.
    ASSERT_TRUE(CopyFixture(L"kp-solid.mp4", folder.path(), name));
    const size_t before = arrived_.opened.size();
    worker_->Open(folder / name);
    ASSERT_TRUE(PumpUntil([&] { return arrived_.opened.size() > before; }, kPatience));
    const OpenResult& opened = *arrived_.opened.back();
    // The result reports the path exactly as it was passed to Open.
    EXPECT_EQ(opened.path, folder / name);
    ASSERT_TRUE(opened.succeeded);
    EXPECT_EQ(opened.info.width, 64);
    EXPECT_TRUE(opened.hasSound);
    const VideoFrame* frame = FrameAt(1.0);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(ColourNear(Pixel(*frame, 30, 20), RGB(200, 40, 40)));
}

TEST_F(FrameWorkerTest, FramesOfThePreviousFileAreStale) {
    const OpenResult* first = OpenAndWait(L"kp-halves.mp4", ReaderChoice::FfmpegOnly);
    ASSERT_TRUE(first && first->succeeded);
    const int32_t firstGeneration = first->generation;
    // A frame of the first file is being decoded (one ffmpeg run) when the second is opened.
    worker_->RequestFrame(1.0);
    // The request is handed to the worker before the next Open, so its decode overlaps the change
    // of file.
    ASSERT_TRUE(PumpUntil([&] { return !worker_->FramePending(); }, kPatience));
    worker_->Open(FixturePath(L"kp-solid.mp4"));
    // The wait ends only once both the second open's result and the first file's frame have
    // arrived.
    ASSERT_TRUE(PumpUntil([&] { return arrived_.opened.size() == 2 && !arrived_.frames.empty(); }, kPatience));
    ASSERT_TRUE(arrived_.opened[1]->succeeded);
    EXPECT_EQ(arrived_.frames[0]->generation, firstGeneration);
    // Width 96 confirms that this frame came from the first file.
    EXPECT_EQ(arrived_.frames[0]->width, 96);
    EXPECT_FALSE(arrived_.frameWasCurrent[0]);
    // Frames of the second file are current.
    const VideoFrame* frame = FrameAt(0.2);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 64);
    EXPECT_TRUE(arrived_.frameWasCurrent.back());
}

TEST_F(FrameWorkerTest, OnlyTheLatestRequestIsDecoded) {
    const OpenResult* opened = OpenAndWait(L"kp-halves.mp4", ReaderChoice::FfmpegOnly);
    ASSERT_TRUE(opened && opened->succeeded);
    worker_->RequestFrame(0.1);
    // Once the first request has been taken, the next three arrive while it decodes.
    ASSERT_TRUE(PumpUntil([&] { return !worker_->FramePending(); }, kPatience));
    // While the first decodes, three more requests come; only the last survives.
    worker_->RequestFrame(0.5);
    worker_->RequestFrame(1.0);
    worker_->RequestFrame(2.0);
    ASSERT_TRUE(PumpUntil([&] { return arrived_.frames.size() >= 2; }, kPatience));
    // A further 1.5 s lets any extra frame show up before the count is checked to be exactly two.
    PumpFor(1500);
    ASSERT_EQ(arrived_.frames.size(), 2u);
    EXPECT_DOUBLE_EQ(arrived_.frames[0]->time, 0.1);
    // Requests for 0.5 s and 1.0 s are replaced by the later 2.0 s request and never decoded.
    EXPECT_DOUBLE_EQ(arrived_.frames[1]->time, 2.0);
}

}  // namespace
