// The main window with real videos: opening through the frame worker (the status line, the
// fields, the timeline, the first frame on the canvas), keep, cut and reset with their read-out
// and refusals, saving the frame as JPEG, files dropped on the window, and a file that is no video.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <d2d1.h>
#include <dwrite.h>
#include <shlobj.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <string>
#include <vector>

#include "tests/support/test_paths.h"
#include "tests/support/window_driver.h"
#include "video-editor/kp_messages.h"
#include "video-editor/window/control_ids.h"
#include "video-editor/window/editor_window.h"
#include "tests/support/video-editor/editor_window_fixture.h"

using Microsoft::WRL::ComPtr;

namespace {

class EditorVideoTest : public EditorWindowFixture {};

// A drop of these files as the shell sends it.
HGLOBAL MakeDrop(const std::vector<std::wstring>& files) {
    size_t chars = 1;
    for (const auto& f : files) chars += f.size() + 1;
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    auto* text = reinterpret_cast<wchar_t*>(drop + 1);
    for (const auto& f : files) {
        wcscpy(text, f.c_str());
        text += f.size() + 1;
    }
    *text = 0;
    GlobalUnlock(memory);
    return memory;
}

}  // namespace

TEST_F(EditorVideoTest, OpeningShowsTheFileItsFactsAndTheFirstFrame) {
    const std::wstring path = Open(L"kp-solid.mp4");
    EXPECT_EQ(WindowText(C(kIdInputPath)), path);
    EXPECT_EQ(WindowText(C(kIdOutputPath)), dir_ / L"kp-solid_edit.mp4");
    EXPECT_EQ(StatusBarText(window_->StatusBar(), 0), L"kp-solid.mp4  64×48  2.0 с  fps=25.00  (превью через ffmpeg)");
    EXPECT_TRUE(window_->HasSound());
    EXPECT_EQ(window_->Settings().sourceWidth, 64);
    EXPECT_EQ(window_->Settings().cropWidth, 64);
    EXPECT_EQ(window_->Settings().blurCenterX, 32);
    // 2 s at 25 fps is 50 frames, more than 30: the first frame is at a tenth of the video.
    EXPECT_NEAR(window_->Timeline().Cursor(), 0.2, 1e-9);
    EXPECT_EQ(window_->Timeline().SelectionEnd(), 2.0);
    ASSERT_EQ(window_->Pieces().size(), 1u);
    EXPECT_EQ(window_->Pieces()[0], (Piece{0, 2.0}));
    EXPECT_EQ(WindowText(C(kIdSelectionReadout)),
              L"Выделено: от 00:00.00 до 00:02.00 (2.00 с)   ·   в файл пойдёт весь ролик, 2.00 с");
    // The frame fills the canvas's middle in its colour, RGB(200, 40, 40).
    HWND canvas = C(kIdCanvas);
    RECT rc;
    GetClientRect(canvas, &rc);
    InvalidateRect(canvas, nullptr, FALSE);
    UpdateWindow(canvas);
    EXPECT_TRUE(PumpUntil([&] { return ColourNear(ScreenPixel(canvas, rc.right / 2, rc.bottom / 2), RGB(200, 40, 40), 16); },
                          5000));
    // The status line names the file without the folder; a silent clip has no sound.
    Open(L"kp-halves.mp4");
    EXPECT_FALSE(window_->HasSound());
    EXPECT_EQ(StatusBarText(window_->StatusBar(), 0).substr(0, 22), L"kp-halves.mp4  96×64  ");
}

TEST_F(EditorVideoTest, AFileThatIsNoVideoIsRefusedAndNothingChanges) {
    const std::wstring first = Open(L"kp-solid.mp4");
    ASSERT_TRUE(CopyFixture(L"kp-not-video.mp4", dir_.path()));
    MessageBoxProbe probe(IDOK, 60000);
    window_->OpenVideo(dir_ / L"kp-not-video.mp4");
    EXPECT_FALSE(IsWindowEnabled(window_->hwnd())) << "the window takes input while opening";
    EXPECT_TRUE(PumpUntil([&] { return !window_->Opening(); }, 60000));
    const MessageBoxSeen seen = probe.Seen();
    ASSERT_TRUE(seen.appeared);
    EXPECT_EQ(seen.caption, L"Ошибка");
    EXPECT_EQ(seen.text, L"Не удалось прочитать видео.");
    EXPECT_TRUE(seen.hasIcon);
    EXPECT_FALSE(window_->Opening());
    EXPECT_TRUE(IsWindowEnabled(window_->hwnd()));
    EXPECT_EQ(WindowText(C(kIdInputPath)), first);
}

TEST_F(EditorVideoTest, KeepCutAndResetChangeThePiecesAndTheReadout) {
    Open(L"kp-halves.mp4");  // 3 s
    TimelineView& t = window_->Timeline();
    t.SetSelection(1.0, 2.0);
    Press(kIdCutSelection);
    ASSERT_EQ(window_->Pieces().size(), 2u);
    EXPECT_EQ(window_->Pieces()[1], (Piece{2.0, 3.0}));
    EXPECT_EQ(t.Pieces().size(), 2u);  // the timeline shows them
    EXPECT_EQ(WindowText(C(kIdSelectionReadout)),
              L"Выделено: от 00:01.00 до 00:02.00 (1.00 с)   ·   в файл пойдёт 2 куска, 2.00 с из 3.00 с");
    // Keeping a selection inside the removed range leaves nothing: refused, the list unchanged.
    t.SetSelection(1.2, 1.8);
    {
        MessageBoxProbe probe(IDOK);
        Press(kIdKeepSelection);
        const MessageBoxSeen seen = probe.Seen();
        EXPECT_EQ(seen.caption, L"Нечего оставлять");
        EXPECT_EQ(seen.text, L"После такой обрезки не останется ни одного кадра.");
    }
    EXPECT_EQ(window_->Pieces().size(), 2u);
    t.SetSelection(0.5, 2.5);
    Press(kIdKeepSelection);
    ASSERT_EQ(window_->Pieces().size(), 2u);
    EXPECT_EQ(window_->Pieces()[0], (Piece{0.5, 1.0}));
    EXPECT_EQ(window_->Pieces()[1], (Piece{2.0, 2.5}));
    Press(kIdResetPieces);
    ASSERT_EQ(window_->Pieces().size(), 1u);
    EXPECT_EQ(window_->Pieces()[0], (Piece{0, 3.0}));
    EXPECT_EQ(t.SelectionStart(), 0);
    EXPECT_EQ(t.SelectionEnd(), 3.0);
}

TEST_F(EditorVideoTest, TheFrameIsSavedAsJpegBesideTheVideoUnderAFreeName) {
    {
        MessageBoxProbe probe(IDOK);
        Press(kIdSaveFrame);
        const MessageBoxSeen seen = probe.Seen();
        EXPECT_EQ(seen.caption, L"Нет кадра");
        EXPECT_EQ(seen.text, L"Сначала откройте видео.");
    }
    Open(L"kp-solid.mp4");
    Press(kIdSaveFrame);
    const std::wstring first = dir_ / L"kp-solid_t00m00-200s.jpg";
    EXPECT_EQ(StatusBarText(window_->StatusBar(), 0), L"Скриншот сохранён: " + first);
    Press(kIdSaveFrame);
    const std::wstring second = dir_ / L"kp-solid_t00m00-200s_1.jpg";
    EXPECT_EQ(StatusBarText(window_->StatusBar(), 0), L"Скриншот сохранён: " + second);
    // A real JPEG of the frame's size and colour.
    ComPtr<IWICBitmapDecoder> decoder;
    ASSERT_TRUE(SUCCEEDED(wic_->CreateDecoderFromFilename(first.c_str(), nullptr, GENERIC_READ,
                                                           WICDecodeMetadataCacheOnDemand, &decoder)));
    GUID container{};
    decoder->GetContainerFormat(&container);
    EXPECT_EQ(container, GUID_ContainerFormatJpeg);
    UINT w = 0, h = 0;
    const std::vector<BYTE> pixels = ReadPixels(first, GUID_WICPixelFormat32bppBGRA, w, h);
    EXPECT_EQ(w, 64u);
    EXPECT_EQ(h, 48u);
    ASSERT_EQ(pixels.size(), 64u * 48u * 4u);
    const BYTE* pixel = &pixels[(24 * 64 + 32) * 4];
    EXPECT_NEAR(pixel[2], 200, 12);
    EXPECT_NEAR(pixel[1], 40, 12);
    EXPECT_NEAR(pixel[0], 40, 12);
}

TEST_F(EditorVideoTest, ADropOpensTheFirstVideoAmongTheFiles) {
    ASSERT_TRUE(CopyFixture(L"kp-halves.mp4", dir_.path(), L"clip.mkv"));
    const std::wstring text = dir_ / L"notes.txt";
    CloseHandle(CreateFileW(text.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    window_->SetReaderChoice(ReaderChoice::FfmpegOnly);
    PostMessageW(window_->hwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({text, dir_ / L"clip.mkv"})), 0);
    EXPECT_TRUE(PumpUntil([&] { return WindowText(C(kIdInputPath)) == dir_ / L"clip.mkv"; }, 60000));
    // A drop without a video opens nothing.
    PostMessageW(window_->hwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({text})), 0);
    PumpFor(300);
    EXPECT_FALSE(window_->Opening());
    EXPECT_EQ(WindowText(C(kIdInputPath)), dir_ / L"clip.mkv");
}

TEST_F(EditorVideoTest, TheCropFormatSetsTheFrameAndTheReadoutShowsIt) {
    Open(L"kp-halves.mp4");  // 96 x 64
    EXPECT_EQ(WindowText(C(kIdCropReadout)), L"—");
    SendMessageW(C(kIdAspect), CB_SETCURSEL, 5, 0);  // 1:1
    SendMessageW(GetParent(C(kIdAspect)), WM_COMMAND, MAKEWPARAM(kIdAspect, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(C(kIdAspect)));
    EXPECT_EQ(WindowText(C(kIdCropReadout)), L"—");  // crop is off
    Press(kIdCropEnabled);
    EXPECT_EQ(WindowText(C(kIdCropReadout)), L"X=0  Y=0  W=96  H=64");  // the whole frame from opening
    Press(kIdResetCrop);
    EXPECT_EQ(WindowText(C(kIdCropReadout)), L"X=16  Y=0  W=64  H=64");
    SendMessageW(C(kIdAspect), CB_SETCURSEL, 0, 0);  // free: at once while crop is on
    SendMessageW(GetParent(C(kIdAspect)), WM_COMMAND, MAKEWPARAM(kIdAspect, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(C(kIdAspect)));
    EXPECT_EQ(WindowText(C(kIdCropReadout)), L"X=0  Y=0  W=96  H=64");
    // A canvas change of the crop rewrites the read-out; one of the caption its two fields.
    SendMessageW(window_->hwnd(), WM_APP_CANVAS_CHANGED, 2, 0);
    EXPECT_EQ(WindowText(C(kIdCaptionFontSize)), L"48");
    EXPECT_EQ(WindowText(C(kIdCaptionAngle)), L"0");
}

TEST_F(EditorVideoTest, PlaybackRunsThroughTheKeptPiecesAndStopsAfterTheLast) {
    Open(L"kp-halves.mp4");  // 3 s; the first frame is at 0.3 s
    TimelineView& t = window_->Timeline();
    t.SetSelection(1.0, 2.0);
    Press(kIdCutSelection);
    ASSERT_EQ(window_->Pieces().size(), 2u);
    Press(kIdPlay);
    EXPECT_TRUE(window_->Playing());
    EXPECT_EQ(WindowText(C(kIdPlay)), L"Стоп");
    bool sawSecondPiece = false;
    double last = 0;
    const bool ended = PumpUntil(
        [&] {
            const double c = t.Cursor();
            EXPECT_FALSE(c > 1.0 + 1e-9 && c < 2.0 - 1e-9) << "the cursor entered the removed range at " << c;
            EXPECT_GE(c, last - 1e-9) << "the cursor went back";
            last = c;
            if (c >= 2.0) sawSecondPiece = true;
            return !window_->Playing();
        },
        30000);
    EXPECT_TRUE(ended) << "playback did not end after the last piece";
    EXPECT_TRUE(sawSecondPiece);
    EXPECT_EQ(WindowText(C(kIdPlay)), L"Воспроизвести");
    // A click at the timeline's end puts the position past the last piece: playing again begins at
    // the first piece's start.
    RECT rc;
    GetClientRect(t.hwnd(), &rc);
    const LPARAM end = MAKELPARAM(rc.right - 14, 29);
    SendMessageW(t.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, end);
    SendMessageW(t.hwnd(), WM_LBUTTONUP, 0, end);
    EXPECT_NEAR(t.Cursor(), 3.0, 0.01);
    Press(kIdPlay);
    EXPECT_TRUE(window_->Playing());
    EXPECT_LT(t.Cursor(), 0.05);
    Press(kIdPlay);
    EXPECT_FALSE(window_->Playing());
}

TEST_F(EditorVideoTest, TheDefaultReaderChoiceAlsoShowsTheFirstFrame) {
    Open(L"kp-halves.mp4", ReaderChoice::Best);
    EXPECT_GT(window_->Canvas().FramesReceived(), 0u);
}
