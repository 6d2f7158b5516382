/*
 * Shows the editor's drawing in a child window through a DXGI flip-model swap chain on the
 * offscreen Direct3D and Direct2D device. The owner's input callback sees every message first. The
 * paint callback draws each frame into the back buffer, which DrawAndPresent wraps as a Direct2D
 * target and then presents. The device generation recorded with the swap chain is compared on each
 * frame, so a device that was dropped and made again leads to a new swap chain before drawing.
 */
#include "picture-editor/window/canvas_view.h"

#include <algorithm>
#include <mutex>

#include "common/offscreen_device.h"
#include "common/runtime_kind.h"

using Microsoft::WRL::ComPtr;

namespace Editor {

namespace {
// Under the compatibility runtime a frame presented on a child window may stay off the screen
// until the window thread handles another message, and the first frames are dropped: the
// canvas presents each frame again a few times, 120 ms apart.
constexpr UINT_PTR kRepresentTimer = 1;
constexpr UINT kRepresentDelayMs = 120;
constexpr int kRepresents = 3;
}  // namespace

CanvasView::~CanvasView() = default;

bool CanvasView::Create(HWND parent, int id, PaintFunction paint, InputFunction input) {
    paint_ = std::move(paint);
    input_ = std::move(input);
    WindowClassSpec spec;
    spec.name = kClassName;
    spec.style = CS_DBLCLKS;
    spec.cursor = nullptr;  // the owner sets the cursor for what a press would do
    if (!RegisterClassOnce(spec)) return false;
    // The window starts at 1 by 1; OnResize gives it its real size.
    return CreateFor(kClassName, 0, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 1, 1, parent, id) != nullptr;
}

bool CanvasView::CreateSwapChain(ID3D11Device* device, ID2D1DeviceContext* context) {
    if (!device || !context || !hwnd_) return false;
    ComPtr<IDXGIDevice> dxgiDevice;
    ComPtr<IDXGIAdapter> adapter;
    ComPtr<IDXGIFactory2> factory;
    // Taking the factory from the device's own adapter keeps the swap chain on the device that
    // draws into it.
    if (FAILED(device->QueryInterface(IID_PPV_ARGS(&dxgiDevice))) || FAILED(dxgiDevice->GetAdapter(&adapter)) ||
        FAILED(adapter->GetParent(IID_PPV_ARGS(&factory)))) {
        return false;
    }
    DXGI_SWAP_CHAIN_DESC1 desc{};
    desc.Width = static_cast<UINT>(std::max(width_, 1));
    desc.Height = static_cast<UINT>(std::max(height_, 1));
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 2;
    desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
    desc.AlphaMode = DXGI_ALPHA_MODE_IGNORE;
    ComPtr<IDXGISwapChain1> chain;
    if (FAILED(factory->CreateSwapChainForHwnd(device, hwnd_, &desc, nullptr, nullptr, &chain))) return false;
    swapChain_ = chain;
    context_ = context;
    // DrawAndPresent compares the generation stored here to detect a replaced device.
    generation_ = OffscreenDeviceGeneration();
    return true;
}

void CanvasView::Repaint() {
    if (!DrawAndPresent()) return;
    if (RunningUnderCompatibilityRuntime()) {
        representsLeft_ = kRepresents;
        SetTimer(hwnd_, kRepresentTimer, kRepresentDelayMs, nullptr);
    }
}

bool CanvasView::DrawAndPresent() {
    if (!swapChain_ || !context_ || !hwnd_) return false;
    // The whole frame, including any rebuild of the swap chain, runs under the offscreen device's
    // lock.
    std::lock_guard<std::recursive_mutex> lock(OffscreenMutex());
    if (generation_ != OffscreenDeviceGeneration() || !OffscreenContext()) {
        // The device was lost and made again (or is still gone): the swap chain belongs to the
        // old one.
        swapChain_.Reset();
        ID2D1DeviceContext* context = EnsureOffscreenContext();
        if (!context || !CreateSwapChain(OffscreenD3DDevice(), context)) return false;
    }
    ComPtr<IDXGISurface> surface;
    if (FAILED(swapChain_->GetBuffer(0, IID_PPV_ARGS(&surface)))) return false;
    const D2D1_BITMAP_PROPERTIES1 props =
        D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
                                D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE));
    ComPtr<ID2D1Bitmap1> target;
    if (FAILED(context_->CreateBitmapFromDxgiSurface(surface.Get(), &props, &target))) return false;
    context_->SetTarget(target.Get());
    context_->BeginDraw();
    // The transform is reset before and after the callback so that its transforms do not carry
    // into the next frame.
    context_->SetTransform(D2D1::Matrix3x2F::Identity());
    if (paint_) paint_(context_.Get(), width_, height_);
    context_->SetTransform(D2D1::Matrix3x2F::Identity());
    const HRESULT hr = context_->EndDraw();
    // Dropping the target releases the context's hold on the back buffer, which ResizeBuffers
    // needs.
    context_->SetTarget(nullptr);
    if (hr == D2DERR_RECREATE_TARGET) DropOffscreenDevice();  // made again on the next frame
    if (FAILED(hr)) return false;
    swapChain_->Present(1, 0);
    ++presented_;
    return true;
}

void CanvasView::OnResize(int width, int height) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    if (swapChain_) {
        std::lock_guard<std::recursive_mutex> lock(OffscreenMutex());
        context_->SetTarget(nullptr);
        // Zero buffers and DXGI_FORMAT_UNKNOWN keep the chain's buffer count and format; the
        // target was cleared just before for the same reason as after each frame.
        swapChain_->ResizeBuffers(0, static_cast<UINT>(width_), static_cast<UINT>(height_), DXGI_FORMAT_UNKNOWN, 0);
    }
    Repaint();
}

LRESULT CanvasView::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (input_ && input_(msg, wParam, lParam, result)) return result;
    switch (msg) {
    case WM_ERASEBKGND:
        // Returning 1 reports the background as erased, so nothing is painted over the swap
        // chain's frame.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd_, &ps);
        // BeginPaint and EndPaint validate the region so WM_PAINT is not sent again; the frame
        // itself comes from the swap chain.
        EndPaint(hwnd_, &ps);
        Repaint();
        return 0;
    }
    case WM_TIMER:
        if (wParam == kRepresentTimer) {
            // The timer is killed when the count reaches zero, but that tick still presents, so
            // each Repaint adds three extra presents.
            if (--representsLeft_ <= 0) KillTimer(hwnd_, kRepresentTimer);
            DrawAndPresent();
            return 0;
        }
        break;
    case WM_DESTROY:
        KillTimer(hwnd_, kRepresentTimer);
        if (context_) {
            std::lock_guard<std::recursive_mutex> lock(OffscreenMutex());
            context_->SetTarget(nullptr);
        }
        swapChain_.Reset();
        context_.Reset();
        break;
    }
    return WindowBase::HandleMessage(msg, wParam, lParam);
}

}  // namespace Editor
