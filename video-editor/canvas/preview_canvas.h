#pragma once
// The preview canvas ("KPCanvas"): the current frame fitted into the window and centred, on a
// dark background, or the invitation to open a video. Direct2D on the window.
#include <windows.h>
#include <d2d1.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <cstdint>
#include <vector>

class PreviewCanvas {
public:
    static bool RegisterWindowClass(HINSTANCE instance);
    // Creates the child window; the factories outlive the canvas.
    bool Create(HWND parent, int id, ID2D1Factory* d2d, IDWriteFactory* dwrite, float scale);
    HWND hwnd() const { return hwnd_; }

    // Takes the frame (B, G, R, A rows top to bottom, no gap) and repaints.
    void SetFrame(int width, int height, std::vector<std::uint8_t> bgra);
    void DropFrame();
    bool HasFrame() const { return width_ > 0 && height_ > 0; }
    int FrameWidth() const { return width_; }
    int FrameHeight() const { return height_; }
    // The frame as it is shown (for saving it).
    const std::vector<std::uint8_t>& FramePixels() const { return pixels_; }
    std::uint64_t FramesReceived() const { return received_; }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void Paint();
    void ReleaseTarget();

    HWND hwnd_ = nullptr;
    ID2D1Factory* d2d_ = nullptr;
    IDWriteFactory* dwrite_ = nullptr;
    float scale_ = 1;
    Microsoft::WRL::ComPtr<ID2D1HwndRenderTarget> target_;
    Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap_;
    Microsoft::WRL::ComPtr<IDWriteTextFormat> placeholder_;
    bool bitmapStale_ = true;
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t received_ = 0;
    unsigned framesOnTarget_ = 0;
    bool presentAgain_ = false;
};

// The fit of a w x h frame into a W x H client area: scale and offsets (enlarged or reduced,
// centred); scale 1 and no offset without a frame.
struct ViewFit {
    float scale;
    float offsetX;
    float offsetY;
};
ViewFit FitFrame(int frameWidth, int frameHeight, int clientWidth, int clientHeight);
