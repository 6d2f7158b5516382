#pragma once
// The process-wide Direct3D 11 device with its Direct2D device context, used to draw into memory
// bitmaps that are read back as WIC bitmaps (the SVG renderer, the picture editor's canvas,
// flattening and effects). Every sequence from EnsureOffscreenDevice to ReadOffscreen runs with
// OffscreenMutex() held; the mutex is recursive, so a holder may call these functions again.
//
//   std::lock_guard lock(OffscreenMutex());
//   if (!BeginOffscreen(w, h)) return false;
//   ... draw with OffscreenContext() ...
//   if (!EndOffscreen()) return false;
//   return ReadOffscreen(picture);
//
// A lost device (EndDraw answering D2DERR_RECREATE_TARGET, a removed device) is dropped with
// everything made on it and created again by the next EnsureOffscreenDevice; users keeping
// resources made on the context compare OffscreenDeviceGeneration() to know when to drop theirs.
#include <windows.h>
#include <d2d1_1.h>
#include <d3d11.h>
#include <dwrite.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <mutex>

// The one mutex serialising every use of the device.
std::recursive_mutex& OffscreenMutex();

// True when the device context exists or could be made: hardware driver first, then WARP.
bool EnsureOffscreenDevice();
// The same, answering the device context itself (still owned by the device), or null.
ID2D1DeviceContext* EnsureOffscreenContext();
// The device context made by the last successful EnsureOffscreenDevice, or null.
ID2D1DeviceContext* OffscreenContext();
// The Direct3D device under the context (for a swap chain presenting what the context draws), or
// null before the first Ensure.
ID3D11Device* OffscreenD3DDevice();
// The multi-threaded Direct2D factory of the device (null before the first Ensure).
ID2D1Factory1* OffscreenFactory();
// The shared DirectWrite factory (created on first use), or null.
IDWriteFactory* SharedWriteFactory();
// The device context's interface for SVG documents, where the system has one; null otherwise.
Microsoft::WRL::ComPtr<IUnknown> QuerySvgDeviceContext();
// The largest bitmap side the device accepts; 0 while no device exists.
UINT32 OffscreenMaxBitmapSize();
// Counts the devices made so far: changes whenever a lost device has been replaced.
uint64_t OffscreenDeviceGeneration();
// True when the device in use runs on the WARP software driver.
bool OffscreenUsesWarp();
// Drops the device and everything made on it; the next Ensure makes a new one. Called on a lost
// device; tests call it to imitate one.
void DropOffscreenDevice();
// Makes the next devices skip the hardware driver, as on a machine without one (tests).
void SkipHardwareDriverForTest(bool skip);

// Width and height (both non-zero): target and read-back bitmaps of that size ready (kept when
// the size is unchanged), drawing begun with the identity transform. Ensures the device.
bool BeginOffscreen(UINT32 width, UINT32 height);
// Ends drawing and clears the context's target. False when the drawing failed (a lost device is
// dropped then).
bool EndOffscreen();
// Copies the finished target into a new 32bpp premultiplied BGRA WIC bitmap. Only success
// replaces out.
bool ReadOffscreen(Microsoft::WRL::ComPtr<IWICBitmap>& out);
// The size of the present target bitmaps (0 x 0 when none); tests see reuse with it.
D2D1_SIZE_U OffscreenTargetSize();
// The present target bitmap (to tell a re-created one from a kept one), or null.
ID2D1Bitmap1* OffscreenTargetBitmap();
