#pragma once
// The editor's canvas: a child window ("ZAVRetusaCanvas") presenting through a swap chain made on
// the shared Direct3D device. What it shows is drawn by its owner through a paint callback with
// the shared device context; mouse and key messages go to the owner's input callback first.
#include <windows.h>
#include <d2d1_1.h>
#include <d3d11.h>
#include <dxgi1_2.h>
#include <wrl/client.h>

#include <cstdint>
#include <functional>

#include "common/window_base.h"

namespace Editor {

class CanvasView : public WindowBase {
public:
    // Draws one frame into the device context (target set, drawing begun, identity transform).
    using PaintFunction = std::function<void(ID2D1DeviceContext* context, int width, int height)>;
    // Offered every message of the canvas first; true when it was handled (result set).
    using InputFunction = std::function<bool(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)>;

    CanvasView() = default;
    ~CanvasView() override;

    static constexpr const wchar_t* kClassName = L"ZAVRetusaCanvas";

    bool Create(HWND parent, int id, PaintFunction paint, InputFunction input);
    // The swap chain on the shared device: two BGRA buffers of the client size (at least 1 x 1),
    // flip-sequential, no alpha. False when it cannot be made.
    bool CreateSwapChain(ID3D11Device* device, ID2D1DeviceContext* context);
    // Draws and presents a frame now.
    void Repaint();
    int ClientWidth() const { return width_; }
    int ClientHeight() const { return height_; }
    // Frames presented so far (tests wait for the next one).
    unsigned PresentedFrames() const { return presented_; }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnResize(int width, int height) override;

private:
    bool DrawAndPresent();

    PaintFunction paint_;
    InputFunction input_;
    Microsoft::WRL::ComPtr<IDXGISwapChain1> swapChain_;
    Microsoft::WRL::ComPtr<ID2D1DeviceContext> context_;
    int width_ = 1, height_ = 1;
    unsigned presented_ = 0;
    int representsLeft_ = 0;
    uint64_t generation_ = 0;  // of the offscreen device the swap chain was made on
};

}  // namespace Editor
