/*
 * Shows video frames in a child window with Direct2D. SetFrame stores a BGRA frame and
 * invalidates, Proc turns WM_PAINT into Paint, and Paint creates the render target on demand,
 * uploads the pixels into a bitmap only when they changed, and draws the fitted frame or the
 * placeholder text. The target and bitmap are dropped together, when EndDraw asks for a new target
 * or the window is destroyed, and the next paint rebuilds both. A one-shot timer repeats paints as
 * described below. The object pointer sits in the window's user data from WM_NCCREATE until
 * WM_NCDESTROY.
 */
#include "video-editor/canvas/preview_canvas.h"

#include <algorithm>

namespace {
constexpr const wchar_t* kClassName = L"KPCanvas";
constexpr const wchar_t* kPlaceholder = L"Откройте файл MOV или TS\nили перетащите видео сюда";
// The EndDraw result after which the target has to be thrown away and built again; Paint compares
// against it.
constexpr HRESULT kRecreateTarget = static_cast<HRESULT>(0x8899000C);
// A render target on a child window may drop the frames it presents first, and the frame
// presented last before the window thread falls idle may stay off the screen until the thread
// handles its next message (the test runtime does both; the canvas would stay on an old
// picture). So the first frames of a target, and the first paint of every new video frame, are
// presented once more a moment later; frames arriving faster than that only move the timer on.
// Where nothing is dropped this costs a redraw of the same picture.
constexpr UINT_PTR kPresentAgainTimer = 0x4B50;
// How many paints on a fresh target arm the repeat, and how long the timer waits.
constexpr unsigned kSettleFrames = 6;
constexpr UINT kSettleDelayMs = 120;
}  // namespace

// The smaller of the two ratios makes the whole frame fit, and the leftover space is split evenly:
// a 1920x1080 frame in 960x600 gives scale 0.5 and offsets 0 and 30.
ViewFit FitFrame(int w, int h, int cw, int ch) {
    if (w <= 0 || h <= 0) return {1, 0, 0};
    const float s = std::min(static_cast<float>(cw) / w, static_cast<float>(ch) / h);
    return {s, (cw - s * w) / 2, (ch - s * h) / 2};
}

// Registers the class once per instance; a later call finds it and reports success. HREDRAW and
// VREDRAW repaint the whole client area on a resize, which the centred picture needs.
bool PreviewCanvas::RegisterWindowClass(HINSTANCE instance) {
    WNDCLASSEXW wc{sizeof(wc)};
    if (GetClassInfoExW(instance, kClassName, &wc)) return true;
    // GetClassInfoExW may have written into wc, so it is cleared before being filled in.
    wc = {sizeof(wc)};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.lpszClassName = kClassName;
    return RegisterClassExW(&wc) != 0;
}

// Keeps plain pointers to the factories. The placeholder font is 18.67 times the window scale; if
// the text format cannot be made, no placeholder is drawn. this travels as the creation parameter
// so Proc can attach the object at WM_NCCREATE.
bool PreviewCanvas::Create(HWND parent, int id, ID2D1Factory* d2d, IDWriteFactory* dwrite, float scale) {
    d2d_ = d2d;
    dwrite_ = dwrite;
    scale_ = scale;
    if (dwrite_) {
        dwrite_->CreateTextFormat(L"Segoe UI", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                  DWRITE_FONT_STRETCH_NORMAL, 18.67f * scale, L"", &placeholder_);
        if (placeholder_) {
            placeholder_->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
            placeholder_->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
        }
    }
    // CreateWindowExW sends WM_NCCREATE before it returns, and Proc sets hwnd_ there too.
    hwnd_ = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 10, 10, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), this);
    return hwnd_ != nullptr;
}

// A frame with no size, or a buffer shorter than width * height * 4 bytes, is ignored and the
// previous frame stays; the size is computed in size_t so the product does not overflow int.
// Marking the bitmap stale makes the next paint upload the pixels, presentAgain_ makes that paint
// arm the repeat timer, and received_ counts only accepted frames.
void PreviewCanvas::SetFrame(int width, int height, std::vector<std::uint8_t> bgra) {
    if (width <= 0 || height <= 0 || bgra.size() < static_cast<std::size_t>(width) * height * 4) return;
    width_ = width;
    height_ = height;
    pixels_ = std::move(bgra);
    ++received_;
    bitmapStale_ = true;
    presentAgain_ = true;
    if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

// HasFrame turns false, so the next paint shows the placeholder; received_ keeps its count.
void PreviewCanvas::DropFrame() {
    width_ = height_ = 0;
    pixels_.clear();
    bitmap_.Reset();
    bitmapStale_ = true;
    if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

// The bitmap belongs to the target and goes with it; resetting framesOnTarget_ gives the next
// target its own settle repeats.
void PreviewCanvas::ReleaseTarget() {
    bitmap_.Reset();
    target_.Reset();
    framesOnTarget_ = 0;
    bitmapStale_ = true;
}

void PreviewCanvas::Paint() {
    RECT rc;
    GetClientRect(hwnd_, &rc);
    // A zero-sized client area, such as a minimised window, is raised to 1x1 for the target.
    const D2D1_SIZE_U size = D2D1::SizeU(std::max<LONG>(1, rc.right), std::max<LONG>(1, rc.bottom));
    // Built on the first paint and after a release. The pixel format matches the frame buffer with
    // alpha ignored, and 96 DPI makes one Direct2D unit one pixel, so FitFrame's results apply
    // directly. If creation fails nothing is drawn and a later paint tries again.
    if (!target_ && d2d_) {
        const auto props = D2D1::RenderTargetProperties(
            D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE),
            96.f, 96.f);
        if (FAILED(d2d_->CreateHwndRenderTarget(
                props, D2D1::HwndRenderTargetProperties(hwnd_, size, D2D1_PRESENT_OPTIONS_IMMEDIATELY), &target_)))
            return;
        target_->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
        bitmapStale_ = true;
    }
    if (!target_) return;
    // Keeps the target's pixel size equal to the client size after a resize.
    if (target_->GetPixelSize().width != size.width || target_->GetPixelSize().height != size.height)
        target_->Resize(size);
    // Pixels are uploaded only when the frame changed or the target is new; the bitmap is
    // recreated only when the frame size changes, otherwise it is overwritten. The pitch of width
    // * 4 matches rows with no gap.
    if (HasFrame() && bitmapStale_) {
        const D2D1_SIZE_U frameSize = D2D1::SizeU(width_, height_);
        if (!bitmap_ || bitmap_->GetPixelSize().width != frameSize.width ||
            bitmap_->GetPixelSize().height != frameSize.height) {
            bitmap_.Reset();
            target_->CreateBitmap(frameSize,
                                  D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM,
                                                                           D2D1_ALPHA_MODE_IGNORE),
                                                         96.f, 96.f),
                                  &bitmap_);
        }
        if (bitmap_) bitmap_->CopyFromMemory(nullptr, pixels_.data(), width_ * 4);
        bitmapStale_ = false;
    }
    target_->BeginDraw();
    target_->SetTransform(D2D1::Matrix3x2F::Identity());
    // The dark background shows around the fitted frame and behind the placeholder.
    target_->Clear(D2D1::ColorF(28 / 255.f, 28 / 255.f, 30 / 255.f));
    if (HasFrame() && bitmap_) {
        const ViewFit fit = FitFrame(width_, height_, rc.right, rc.bottom);
        target_->DrawBitmap(bitmap_.Get(),
                            D2D1::RectF(fit.offsetX, fit.offsetY, fit.offsetX + fit.scale * width_,
                                        fit.offsetY + fit.scale * height_),
                            1.f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    } else if (placeholder_) {
        // The brush is made on each paint; the format's alignments centre the text in the whole
        // client area.
        Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> brush;
        target_->CreateSolidColorBrush(D2D1::ColorF(170 / 255.f, 170 / 255.f, 170 / 255.f), &brush);
        if (brush)
            target_->DrawText(kPlaceholder, static_cast<UINT32>(wcslen(kPlaceholder)), placeholder_.Get(),
                              D2D1::RectF(0, 0, static_cast<float>(rc.right), static_cast<float>(rc.bottom)),
                              brush.Get());
    }
    const HRESULT drawn = target_->EndDraw();
    // Dropping the target and invalidating makes the next paint build a new target and upload the
    // frame again.
    if (drawn == kRecreateTarget) {
        ReleaseTarget();
        InvalidateRect(hwnd_, nullptr, FALSE);
    } else if (SUCCEEDED(drawn) && (framesOnTarget_++ < kSettleFrames || presentAgain_)) {
        presentAgain_ = false;
        SetTimer(hwnd_, kPresentAgainTimer, kSettleDelayMs, nullptr);
    }
}

LRESULT CALLBACK PreviewCanvas::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE is the first message here carrying the creation parameter; messages before it
    // find no user data and go straight to DefWindowProcW.
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<PreviewCanvas*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->hwnd_ = hwnd;
    }
    auto* self = reinterpret_cast<PreviewCanvas*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
    switch (msg) {
    // Paint clears the whole target itself, so the erase is skipped.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint validate the region even though drawing goes through Direct2D;
        // without them WM_PAINT would keep coming.
        BeginPaint(hwnd, &ps);
        self->Paint();
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Only invalidates; Paint resizes the target to the new client size.
    case WM_SIZE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_TIMER:
        if (wParam == kPresentAgainTimer) {
            // One-shot: the timer is killed before the repaint, and Paint arms it again when
            // needed.
            KillTimer(hwnd, kPresentAgainTimer);
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        }
        break;
    case WM_SETCURSOR:
        // The arrow is forced only over the client area; other hit-test areas keep their default
        // cursors.
        if (LOWORD(lParam) == HTCLIENT) {
            SetCursor(LoadCursorW(nullptr, IDC_ARROW));
            return TRUE;
        }
        break;
    // Clearing hwnd_ and the user data keeps later SetFrame or DropFrame calls from invalidating a
    // destroyed window, and sends any later message to DefWindowProcW.
    case WM_NCDESTROY:
        self->ReleaseTarget();
        self->hwnd_ = nullptr;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}
