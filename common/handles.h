#pragma once
// Scoped owners of every kind of handle the programs hold. Each owner frees its handle when it
// goes out of scope, is moved, never copied, and speaks one vocabulary:
//
//   get()          the handle (still owned)
//   reset(h = {})  frees the handle held now and takes h
//   release()      gives the handle up without freeing it; the owner is empty afterwards
//   put()          frees the handle held now and answers its address, for functions that
//                  return a new handle through an out-parameter
//   explicit operator bool   true while a usable handle is held
//
// Header only, so that every program (the video editor too, which links nothing of the others)
// can include it. Each kind's free function is referenced only where that kind is used, so a
// program links only the system libraries of the kinds it holds.
//
//   ScopedHandle        kernel handles: files, events, threads, processes (CloseHandle)
//   ScopedFindHandle    FindFirstFile searches (FindClose)
//   ScopedFont, ScopedBrush, ScopedPen, ScopedBitmap, ScopedRegion   GDI objects (DeleteObject)
//   ScopedMemoryDC      CreateCompatibleDC (DeleteDC)
//   ScopedWindowDC      GetDC of a window (ReleaseDC)
//   ScopedSelectObject  an object selected into a DC; the one it replaced is put back
//   ScopedImageList     image lists (ImageList_Destroy)
//   ScopedMenu          menus not attached to a window (DestroyMenu)
//   ScopedIcon          icons the program created or extracted (DestroyIcon)
//   ScopedRegKey        open registry keys (RegCloseKey)
//   ScopedCoTaskMem<T>  memory from the COM task allocator (CoTaskMemFree)
//   ScopedCoInitialize  COM on this thread (CoUninitialize); threads that decode pictures use
//                       ScopedComInit of common/com_init.h instead
//   ScopedOleInit       OLE on this thread (OleUninitialize)
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <ole2.h>

#include <utility>

// The owner over a traits type with Handle, IsValid(h) and Close(h). The empty value is
// Handle{} (null); IsValid also refuses the other "no handle" answers of the kind's API.
template <class Traits>
class ScopedOwner {
public:
    using Handle = typename Traits::Handle;

    ScopedOwner() noexcept = default;
    explicit ScopedOwner(Handle handle) noexcept : handle_(handle) {}
    ~ScopedOwner() { reset(); }
    ScopedOwner(ScopedOwner&& other) noexcept : handle_(other.release()) {}
    ScopedOwner& operator=(ScopedOwner&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ScopedOwner(const ScopedOwner&) = delete;
    ScopedOwner& operator=(const ScopedOwner&) = delete;

    Handle get() const noexcept { return handle_; }
    Handle release() noexcept { return std::exchange(handle_, Handle{}); }
    void reset(Handle handle = Handle{}) noexcept {
        const Handle old = std::exchange(handle_, handle);
        if (old != handle && Traits::IsValid(old)) Traits::Close(old);
    }
    Handle* put() noexcept {
        reset();
        return &handle_;
    }
    explicit operator bool() const noexcept { return Traits::IsValid(handle_); }

private:
    Handle handle_{};
};

namespace handle_traits {

struct Kernel {
    using Handle = HANDLE;
    static bool IsValid(HANDLE h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) noexcept { CloseHandle(h); }
};

struct Find {
    using Handle = HANDLE;
    static bool IsValid(HANDLE h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) noexcept { FindClose(h); }
};

template <class H>
struct GdiObject {
    using Handle = H;
    static bool IsValid(H h) noexcept { return h != nullptr; }
    static void Close(H h) noexcept { DeleteObject(h); }
};

struct MemoryDC {
    using Handle = HDC;
    static bool IsValid(HDC h) noexcept { return h != nullptr; }
    static void Close(HDC h) noexcept { DeleteDC(h); }
};

struct ImageList {
    using Handle = HIMAGELIST;
    static bool IsValid(HIMAGELIST h) noexcept { return h != nullptr; }
    static void Close(HIMAGELIST h) noexcept { ImageList_Destroy(h); }
};

struct Menu {
    using Handle = HMENU;
    static bool IsValid(HMENU h) noexcept { return h != nullptr; }
    static void Close(HMENU h) noexcept { DestroyMenu(h); }
};

struct Icon {
    using Handle = HICON;
    static bool IsValid(HICON h) noexcept { return h != nullptr; }
    static void Close(HICON h) noexcept { DestroyIcon(h); }
};

struct RegKey {
    using Handle = HKEY;
    static bool IsValid(HKEY h) noexcept { return h != nullptr; }
    static void Close(HKEY h) noexcept { RegCloseKey(h); }
};

template <class T>
struct CoTaskMem {
    using Handle = T*;
    static bool IsValid(T* p) noexcept { return p != nullptr; }
    static void Close(T* p) noexcept { CoTaskMemFree(p); }
};

}  // namespace handle_traits

using ScopedHandle = ScopedOwner<handle_traits::Kernel>;
using ScopedFindHandle = ScopedOwner<handle_traits::Find>;
template <class H>
using ScopedGdiObject = ScopedOwner<handle_traits::GdiObject<H>>;
using ScopedFont = ScopedGdiObject<HFONT>;
using ScopedBrush = ScopedGdiObject<HBRUSH>;
using ScopedPen = ScopedGdiObject<HPEN>;
using ScopedBitmap = ScopedGdiObject<HBITMAP>;
using ScopedRegion = ScopedGdiObject<HRGN>;
using ScopedMemoryDC = ScopedOwner<handle_traits::MemoryDC>;
using ScopedImageList = ScopedOwner<handle_traits::ImageList>;
using ScopedMenu = ScopedOwner<handle_traits::Menu>;
using ScopedIcon = ScopedOwner<handle_traits::Icon>;
using ScopedRegKey = ScopedOwner<handle_traits::RegKey>;
template <class T>
using ScopedCoTaskMem = ScopedOwner<handle_traits::CoTaskMem<T>>;

// The device context of a window's client area (GetDC), given back with ReleaseDC.
class ScopedWindowDC {
public:
    ScopedWindowDC() noexcept = default;
    // window null: the screen.
    explicit ScopedWindowDC(HWND window) noexcept : window_(window), dc_(GetDC(window)) {}
    ~ScopedWindowDC() { reset(); }
    ScopedWindowDC(ScopedWindowDC&& other) noexcept
        : window_(std::exchange(other.window_, nullptr)), dc_(other.release()) {}
    ScopedWindowDC& operator=(ScopedWindowDC&& other) noexcept {
        if (this != &other) {
            reset();
            window_ = std::exchange(other.window_, nullptr);
            dc_ = other.release();
        }
        return *this;
    }
    ScopedWindowDC(const ScopedWindowDC&) = delete;
    ScopedWindowDC& operator=(const ScopedWindowDC&) = delete;

    HDC get() const noexcept { return dc_; }
    HWND window() const noexcept { return window_; }
    // The caller gives the DC back itself (ReleaseDC with window()).
    HDC release() noexcept { return std::exchange(dc_, nullptr); }
    // Gives the DC back now (to take another, assign a new owner).
    void reset() noexcept {
        if (dc_) ReleaseDC(window_, dc_);
        dc_ = nullptr;
        window_ = nullptr;
    }
    explicit operator bool() const noexcept { return dc_ != nullptr; }

private:
    HWND window_ = nullptr;
    HDC dc_ = nullptr;
};

// An object selected into a DC for a scope: the object it replaced goes back in at the end.
// The selected object stays owned by its own owner, which must outlive this one.
class ScopedSelectObject {
public:
    ScopedSelectObject() noexcept = default;
    ScopedSelectObject(HDC dc, HGDIOBJ object) noexcept
        : dc_(dc), previous_(dc && object ? SelectObject(dc, object) : nullptr) {
        if (previous_ == HGDI_ERROR) previous_ = nullptr;
        if (!previous_) dc_ = nullptr;
    }
    ~ScopedSelectObject() { reset(); }
    ScopedSelectObject(ScopedSelectObject&& other) noexcept
        : dc_(std::exchange(other.dc_, nullptr)), previous_(other.release()) {}
    ScopedSelectObject& operator=(ScopedSelectObject&& other) noexcept {
        if (this != &other) {
            reset();
            dc_ = std::exchange(other.dc_, nullptr);
            previous_ = other.release();
        }
        return *this;
    }
    ScopedSelectObject(const ScopedSelectObject&) = delete;
    ScopedSelectObject& operator=(const ScopedSelectObject&) = delete;

    // The object the selection replaced (what goes back in).
    HGDIOBJ get() const noexcept { return previous_; }
    // Leaves the selection as it is; the caller puts the returned object back itself.
    HGDIOBJ release() noexcept {
        dc_ = nullptr;
        return std::exchange(previous_, nullptr);
    }
    // Puts the replaced object back now.
    void reset() noexcept {
        if (dc_ && previous_) SelectObject(dc_, previous_);
        dc_ = nullptr;
        previous_ = nullptr;
    }
    explicit operator bool() const noexcept { return previous_ != nullptr; }

private:
    HDC dc_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

// COM on the calling thread for a scope. Initialising again on a thread that already has COM in
// the same model succeeds (S_FALSE) and is balanced as well; a refused model (RPC_E_CHANGED_MODE)
// holds nothing.
class ScopedCoInitialize {
public:
    explicit ScopedCoInitialize(DWORD model) noexcept : hr_(CoInitializeEx(nullptr, model)) {}
    ~ScopedCoInitialize() { reset(); }
    ScopedCoInitialize(ScopedCoInitialize&& other) noexcept : hr_(std::exchange(other.hr_, E_FAIL)) {}
    ScopedCoInitialize& operator=(ScopedCoInitialize&&) = delete;
    ScopedCoInitialize(const ScopedCoInitialize&) = delete;
    ScopedCoInitialize& operator=(const ScopedCoInitialize&) = delete;

    HRESULT get() const noexcept { return hr_; }
    // COM stays initialised past the scope (the thread uninitialises it itself).
    HRESULT release() noexcept { return std::exchange(hr_, E_FAIL); }
    // Uninitialises now when the constructor initialised.
    void reset() noexcept {
        if (SUCCEEDED(std::exchange(hr_, E_FAIL))) CoUninitialize();
    }
    explicit operator bool() const noexcept { return SUCCEEDED(hr_); }

private:
    HRESULT hr_;
};

// OLE on the calling thread (single-threaded apartment) for a scope: drag and drop, the clipboard.
class ScopedOleInit {
public:
    ScopedOleInit() noexcept : hr_(OleInitialize(nullptr)) {}
    ~ScopedOleInit() { reset(); }
    ScopedOleInit(ScopedOleInit&& other) noexcept : hr_(std::exchange(other.hr_, E_FAIL)) {}
    ScopedOleInit& operator=(ScopedOleInit&&) = delete;
    ScopedOleInit(const ScopedOleInit&) = delete;
    ScopedOleInit& operator=(const ScopedOleInit&) = delete;

    HRESULT get() const noexcept { return hr_; }
    HRESULT release() noexcept { return std::exchange(hr_, E_FAIL); }
    void reset() noexcept {
        if (SUCCEEDED(std::exchange(hr_, E_FAIL))) OleUninitialize();
    }
    explicit operator bool() const noexcept { return SUCCEEDED(hr_); }

private:
    HRESULT hr_;
};
