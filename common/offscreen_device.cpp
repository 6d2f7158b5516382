/*
 * Keeps one process-wide Direct2D device context for drawing off screen. It is created on first
 * use, on hardware with a WARP fallback, and guarded by a recursive mutex so the public functions
 * can call each other while holding the lock. A drawing sequence runs BeginOffscreen, drawing on
 * the context, EndOffscreen, then ReadOffscreen, which copies the target into a CPU-readable
 * bitmap and from there into a new WIC bitmap. Errors that mean the device is lost drop the
 * device; the next Ensure call builds a new one and raises the generation counter.
 */
#include "common/offscreen_device.h"

#include <d3d11.h>
#include <dxgi.h>

#include <algorithm>
#include <cstring>

#include "common/hresult_log.h"
#include "common/image_decoder.h"

using Microsoft::WRL::ComPtr;

namespace {

// The device context interface that can create SVG documents (version 5); asked for by its
// identifier because the headers here do not declare it.
constexpr GUID kSvgDeviceContextIid = {0x7836d248, 0x68cc, 0x4df6, {0xb9, 0xe8, 0xde, 0x99, 0x1b, 0xf6, 0x2e, 0xb7}};

struct Device {
    ComPtr<ID2D1Factory1> factory;
    ComPtr<ID3D11Device> d3d;
    ComPtr<ID2D1Device> d2d;
    ComPtr<ID2D1DeviceContext> context;
    // The drawing target and its CPU-readable copy, both of the given size; they are recreated
    // when a different size is requested.
    ComPtr<ID2D1Bitmap1> target;
    ComPtr<ID2D1Bitmap1> readBack;
    D2D1_SIZE_U size{0, 0};
    bool warp = false;
    // True between BeginOffscreen and EndOffscreen; while set, a second Begin and any
    // ReadOffscreen are refused.
    bool drawing = false;
    // Raised each time a context is created; dropping the device does not reset it.
    uint64_t generation = 0;
};

// Read and written only while OffscreenMutex is held.
bool g_skipHardware = false;

Device& State() {
    static Device device;
    return device;
}

// Errors after which the device must be rebuilt rather than the call retried.
bool IsDeviceLost(HRESULT hr) {
    return hr == static_cast<HRESULT>(D2DERR_RECREATE_TARGET) || hr == DXGI_ERROR_DEVICE_REMOVED ||
           hr == DXGI_ERROR_DEVICE_RESET || hr == DXGI_ERROR_DEVICE_HUNG;
}

bool CreateD3dDevice(D3D_DRIVER_TYPE driver, ComPtr<ID3D11Device>& out) {
    static const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
                                               D3D_FEATURE_LEVEL_10_0, D3D_FEATURE_LEVEL_9_3,  D3D_FEATURE_LEVEL_9_1};
    HRESULT hr = D3D11CreateDevice(nullptr, driver, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, levels,
                                   ARRAYSIZE(levels), D3D11_SDK_VERSION, &out, nullptr, nullptr);
    // Systems without 11_1 refuse the whole list with E_INVALIDARG: ask again without it.
    if (hr == E_INVALIDARG)
        hr = D3D11CreateDevice(nullptr, driver, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, levels + 1,
                               ARRAYSIZE(levels) - 1, D3D11_SDK_VERSION, &out, nullptr, nullptr);
    // Success needs both a good HRESULT and a non-null device.
    return LogIfFailed(hr, driver == D3D_DRIVER_TYPE_WARP ? L"D3D11CreateDevice (WARP)" : L"D3D11CreateDevice") &&
           out;
}

}  // namespace

// Recursive because locked functions call each other; for example, BeginOffscreen calls
// EnsureOffscreenContext and DropOffscreenDevice.
std::recursive_mutex& OffscreenMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

bool EnsureOffscreenDevice() { return EnsureOffscreenContext() != nullptr; }

// Returns the existing context or builds one; the factory survives a drop, but the devices do not.
ID2D1DeviceContext* EnsureOffscreenContext() {
    std::lock_guard lock(OffscreenMutex());
    Device& s = State();
    if (s.context) return s.context.Get();
    if (!s.factory) {
        D2D1_FACTORY_OPTIONS options = {};
        if (!LogIfFailed(D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, __uuidof(ID2D1Factory1), &options,
                                           reinterpret_cast<void**>(s.factory.GetAddressOf())),
                         L"D2D1CreateFactory"))
            return nullptr;
    }
    ComPtr<ID3D11Device> d3d;
    bool warp = false;
    // Hardware is tried first unless tests force WARP.
    if (g_skipHardware || !CreateD3dDevice(D3D_DRIVER_TYPE_HARDWARE, d3d)) {
        if (!CreateD3dDevice(D3D_DRIVER_TYPE_WARP, d3d)) return nullptr;
        warp = true;
    }
    ComPtr<IDXGIDevice> dxgi;
    ComPtr<ID2D1Device> d2d;
    ComPtr<ID2D1DeviceContext> context;
    if (!LogIfFailed(d3d.As(&dxgi), L"IDXGIDevice") ||
        !LogIfFailed(s.factory->CreateDevice(dxgi.Get(), &d2d), L"ID2D1Factory1::CreateDevice") ||
        !LogIfFailed(d2d->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &context), L"CreateDeviceContext") ||
        !context)
        return nullptr;
    // Shared state changes only after every step has succeeded, so a failure leaves no context and
    // the next call tries again.
    s.d3d = std::move(d3d);
    s.d2d = std::move(d2d);
    s.context = std::move(context);
    s.warp = warp;
    ++s.generation;
    return s.context.Get();
}

// Does not create a device; returns null when none exists.
ID2D1DeviceContext* OffscreenContext() {
    std::lock_guard lock(OffscreenMutex());
    return State().context.Get();
}

ID3D11Device* OffscreenD3DDevice() {
    std::lock_guard lock(OffscreenMutex());
    return State().d3d.Get();
}

ID2D1Factory1* OffscreenFactory() {
    std::lock_guard lock(OffscreenMutex());
    return State().factory.Get();
}

// Created once and outside the device mutex; a failed creation is never retried, so the result
// stays null.
IDWriteFactory* SharedWriteFactory() {
    static std::once_flag once;
    static ComPtr<IDWriteFactory> factory;
    std::call_once(once, [] {
        LogIfFailed(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                        reinterpret_cast<IUnknown**>(factory.GetAddressOf())),
                    L"DWriteCreateFactory");
    });
    return factory.Get();
}

// Null when no context can be made or the context does not support that interface.
ComPtr<IUnknown> QuerySvgDeviceContext() {
    std::lock_guard lock(OffscreenMutex());
    ComPtr<IUnknown> svg;
    if (ID2D1DeviceContext* context = EnsureOffscreenContext())
        if (FAILED(context->QueryInterface(kSvgDeviceContextIid, reinterpret_cast<void**>(svg.GetAddressOf()))))
            svg.Reset();
    return svg;
}

// Returns 0 when no device exists.
UINT32 OffscreenMaxBitmapSize() {
    std::lock_guard lock(OffscreenMutex());
    const Device& s = State();
    return s.context ? s.context->GetMaximumBitmapSize() : 0;
}

uint64_t OffscreenDeviceGeneration() {
    std::lock_guard lock(OffscreenMutex());
    return State().generation;
}

bool OffscreenUsesWarp() {
    std::lock_guard lock(OffscreenMutex());
    return State().context && State().warp;
}

// A running draw is ended first; the factory and the generation counter survive the drop.
void DropOffscreenDevice() {
    std::lock_guard lock(OffscreenMutex());
    Device& s = State();
    if (s.context && s.drawing) {
        s.context->EndDraw();
        s.context->SetTarget(nullptr);
    }
    s.drawing = false;
    s.readBack.Reset();
    s.target.Reset();
    s.size = {0, 0};
    s.context.Reset();
    s.d2d.Reset();
    s.d3d.Reset();
    s.warp = false;
}

void SkipHardwareDriverForTest(bool skip) {
    std::lock_guard lock(OffscreenMutex());
    g_skipHardware = skip;
}

bool BeginOffscreen(UINT32 width, UINT32 height) {
    std::lock_guard lock(OffscreenMutex());
    if (width == 0 || height == 0) return false;
    ID2D1DeviceContext* context = EnsureOffscreenContext();
    if (!context) return false;
    Device& s = State();
    if (s.drawing) return false;  // a sequence already runs on this device
    // The bitmaps are reused when the size matches; otherwise both are released first, so a failed
    // creation leaves no target.
    if (!s.target || s.size.width != width || s.size.height != height) {
        s.readBack.Reset();
        s.target.Reset();
        s.size = {0, 0};
        D2D1_BITMAP_PROPERTIES1 props = {};
        props.pixelFormat = {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
        props.dpiX = props.dpiY = 96.0f;
        props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
        ComPtr<ID2D1Bitmap1> target, readBack;
        HRESULT hr = context->CreateBitmap(D2D1::SizeU(width, height), nullptr, 0, &props, &target);
        if (!LogIfFailed(hr, L"CreateBitmap (offscreen target)")) {
            if (IsDeviceLost(hr)) DropOffscreenDevice();
            return false;
        }
        // The read-back bitmap is CPU-mappable but cannot be drawn to; ReadOffscreen copies into
        // it.
        props.bitmapOptions = D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW;
        hr = context->CreateBitmap(D2D1::SizeU(width, height), nullptr, 0, &props, &readBack);
        if (!LogIfFailed(hr, L"CreateBitmap (offscreen read-back)")) {
            if (IsDeviceLost(hr)) DropOffscreenDevice();
            return false;
        }
        s.target = std::move(target);
        s.readBack = std::move(readBack);
        s.size = {width, height};
    }
    context->SetTarget(s.target.Get());
    context->BeginDraw();
    // Resets the transform so one left by a previous sequence does not carry over.
    context->SetTransform(D2D1::Matrix3x2F::Identity());
    s.drawing = true;
    return true;
}

bool EndOffscreen() {
    std::lock_guard lock(OffscreenMutex());
    Device& s = State();
    if (!s.context || !s.drawing) return false;
    // The target is detached and drawing is cleared even when EndDraw fails.
    const HRESULT hr = s.context->EndDraw();
    s.context->SetTarget(nullptr);
    s.drawing = false;
    if (!LogIfFailed(hr, L"EndDraw (offscreen)")) {
        if (IsDeviceLost(hr)) DropOffscreenDevice();
        return false;
    }
    return true;
}

bool ReadOffscreen(ComPtr<IWICBitmap>& out) {
    std::lock_guard lock(OffscreenMutex());
    Device& s = State();
    // Reading is allowed only after EndOffscreen has closed the draw.
    if (!s.context || !s.target || !s.readBack || s.drawing) return false;
    IWICImagingFactory* wic = GetWicFactory();
    if (!wic) return false;
    const D2D1_POINT_2U origin = {0, 0};
    const D2D1_RECT_U whole = {0, 0, s.size.width, s.size.height};
    HRESULT hr = s.readBack->CopyFromBitmap(&origin, s.target.Get(), &whole);
    if (!LogIfFailed(hr, L"CopyFromBitmap (offscreen)")) {
        if (IsDeviceLost(hr)) DropOffscreenDevice();
        return false;
    }
    D2D1_MAPPED_RECT mapped = {};
    hr = s.readBack->Map(D2D1_MAP_OPTIONS_READ, &mapped);
    if (!LogIfFailed(hr, L"Map (offscreen)")) {
        if (IsDeviceLost(hr)) DropOffscreenDevice();
        return false;
    }
    ComPtr<IWICBitmap> bitmap;
    bool ok = LogIfFailed(wic->CreateBitmap(s.size.width, s.size.height, GUID_WICPixelFormat32bppPBGRA,
                                            WICBitmapCacheOnLoad, &bitmap),
                          L"IWICImagingFactory::CreateBitmap");
    if (ok) {
        const WICRect rect = {0, 0, static_cast<INT>(s.size.width), static_cast<INT>(s.size.height)};
        ComPtr<IWICBitmapLock> lock;
        UINT stride = 0, bytes = 0;
        BYTE* data = nullptr;
        ok = SUCCEEDED(bitmap->Lock(&rect, WICBitmapLockWrite, &lock)) && SUCCEEDED(lock->GetStride(&stride)) &&
             SUCCEEDED(lock->GetDataPointer(&bytes, &data)) && data;
        if (ok) {
            // Copies the smallest of the two strides and the pixel row; width 100 gives 400 bytes
            // per row.
            const size_t row = std::min<size_t>({stride, mapped.pitch, static_cast<size_t>(s.size.width) * 4});
            for (UINT32 y = 0; y < s.size.height; ++y) {
                // Stops if a row would run past the locked WIC buffer.
                if (static_cast<size_t>(y) * stride + row > bytes) {
                    ok = false;
                    break;
                }
                std::memcpy(data + static_cast<size_t>(y) * stride, mapped.bits + static_cast<size_t>(y) * mapped.pitch,
                            row);
            }
        }
    }
    // Reached on every path after a successful Map, so the mapping is always released.
    s.readBack->Unmap();
    if (!ok) return false;
    out = std::move(bitmap);
    return true;
}

D2D1_SIZE_U OffscreenTargetSize() {
    std::lock_guard lock(OffscreenMutex());
    return State().size;
}

ID2D1Bitmap1* OffscreenTargetBitmap() {
    std::lock_guard lock(OffscreenMutex());
    return State().target.Get();
}
