#pragma once
// Scoped owners of every kind of handle the programs hold. Each owner frees its handle when it
// goes out of scope, is moved, never copied, and speaks one vocabulary:
//
//   get()          the handle (still owned)
//   reset(h = {})  frees the handle held now and takes h (given the same handle, keeps it)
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
//   ScopedWindowDC      GetDC of a window (ReleaseDC); context() is the window
//   ScopedSelectObject  an object selected into a DC; get() is the one it replaced, put back
//                       at the end; context() is the DC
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

// What counts as "no handle": null, and for kernel and search handles INVALID_HANDLE_VALUE too.
template <class H>
struct NullIsEmpty {
    using Handle = H;
    static bool IsValid(H h) noexcept { return h != nullptr; }
};
struct NullOrInvalidIsEmpty {
    using Handle = HANDLE;
    static bool IsValid(HANDLE h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
};

struct Kernel : NullOrInvalidIsEmpty { static void Close(HANDLE h) noexcept { CloseHandle(h); } };
struct Find : NullOrInvalidIsEmpty { static void Close(HANDLE h) noexcept { FindClose(h); } };
template <class H>
struct GdiObject : NullIsEmpty<H> { static void Close(H h) noexcept { DeleteObject(h); } };
struct MemoryDC : NullIsEmpty<HDC> { static void Close(HDC h) noexcept { DeleteDC(h); } };
struct ImageList : NullIsEmpty<HIMAGELIST> { static void Close(HIMAGELIST h) noexcept { ImageList_Destroy(h); } };
struct Menu : NullIsEmpty<HMENU> { static void Close(HMENU h) noexcept { DestroyMenu(h); } };
struct Icon : NullIsEmpty<HICON> { static void Close(HICON h) noexcept { DestroyIcon(h); } };
struct RegKey : NullIsEmpty<HKEY> { static void Close(HKEY h) noexcept { RegCloseKey(h); } };
template <class T>
struct CoTaskMem : NullIsEmpty<T*> { static void Close(T* p) noexcept { CoTaskMemFree(p); } };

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

// The owner of a handle that is given back to where it came from (a window, a DC): the traits
// have Context, Handle and Close(context, handle). A null handle is "none".
template <class Traits>
class ScopedOwnerIn {
public:
    using Context = typename Traits::Context;
    using Handle = typename Traits::Handle;

    ScopedOwnerIn() noexcept = default;
    ScopedOwnerIn(Context context, Handle handle) noexcept : context_(context), handle_(handle) {}
    ~ScopedOwnerIn() { reset(); }
    ScopedOwnerIn(ScopedOwnerIn&& other) noexcept
        : context_(std::exchange(other.context_, Context{})), handle_(other.release()) {}
    ScopedOwnerIn& operator=(ScopedOwnerIn&& other) noexcept {
        if (this != &other) {
            reset();
            context_ = std::exchange(other.context_, Context{});
            handle_ = other.release();
        }
        return *this;
    }
    ScopedOwnerIn(const ScopedOwnerIn&) = delete;
    ScopedOwnerIn& operator=(const ScopedOwnerIn&) = delete;

    Handle get() const noexcept { return handle_; }
    Context context() const noexcept { return context_; }
    // The caller gives the handle back itself (to context()).
    Handle release() noexcept { return std::exchange(handle_, Handle{}); }
    // Gives the handle back now (to hold another, assign a new owner).
    void reset() noexcept {
        if (handle_) Traits::Close(context_, handle_);
        handle_ = Handle{};
    }
    explicit operator bool() const noexcept { return handle_ != Handle{}; }

private:
    Context context_{};
    Handle handle_{};
};

namespace handle_traits {
struct WindowDC {
    using Context = HWND;
    using Handle = HDC;
    static void Close(HWND window, HDC dc) noexcept { ReleaseDC(window, dc); }
};
struct Selection {
    using Context = HDC;
    using Handle = HGDIOBJ;  // the object the selection replaced
    static void Close(HDC dc, HGDIOBJ previous) noexcept { SelectObject(dc, previous); }
};
}  // namespace handle_traits

// The device context of a window's client area (GetDC; a null window: the screen), given back
// with ReleaseDC.
class ScopedWindowDC : public ScopedOwnerIn<handle_traits::WindowDC> {
public:
    ScopedWindowDC() noexcept = default;
    explicit ScopedWindowDC(HWND window) noexcept : ScopedOwnerIn(window, GetDC(window)) {}
};

// An object selected into a DC for a scope: get() is the object it replaced, which goes back in
// at the end. The selected object stays owned by its own owner, which must outlive this one.
class ScopedSelectObject : public ScopedOwnerIn<handle_traits::Selection> {
public:
    ScopedSelectObject() noexcept = default;
    ScopedSelectObject(HDC dc, HGDIOBJ object) noexcept : ScopedOwnerIn(dc, Select(dc, object)) {}

private:
    static HGDIOBJ Select(HDC dc, HGDIOBJ object) noexcept {
        HGDIOBJ previous = dc && object ? SelectObject(dc, object) : nullptr;
        return previous == HGDI_ERROR ? nullptr : previous;
    }
};

// COM or OLE on the calling thread for a scope, uninitialised at its end when the initialisation
// succeeded. Initialising again on a thread that already has COM in the same model succeeds
// (S_FALSE) and is balanced as well; a refused model (RPC_E_CHANGED_MODE) holds nothing.
template <class Traits>
class ScopedInitialisation {
public:
    explicit ScopedInitialisation(HRESULT hr) noexcept : hr_(hr) {}
    ~ScopedInitialisation() { reset(); }
    ScopedInitialisation(ScopedInitialisation&& other) noexcept : hr_(std::exchange(other.hr_, E_FAIL)) {}
    ScopedInitialisation& operator=(ScopedInitialisation&&) = delete;
    ScopedInitialisation(const ScopedInitialisation&) = delete;
    ScopedInitialisation& operator=(const ScopedInitialisation&) = delete;

    // The answer of the initialisation.
    HRESULT get() const noexcept { return hr_; }
    // Stays initialised past the scope (the thread uninitialises itself).
    HRESULT release() noexcept { return std::exchange(hr_, E_FAIL); }
    // Uninitialises now when the initialisation succeeded.
    void reset() noexcept {
        if (SUCCEEDED(std::exchange(hr_, E_FAIL))) Traits::Uninitialise();
    }
    explicit operator bool() const noexcept { return SUCCEEDED(hr_); }

private:
    HRESULT hr_;
};

namespace handle_traits {
struct Com { static void Uninitialise() noexcept { CoUninitialize(); } };
struct Ole { static void Uninitialise() noexcept { OleUninitialize(); } };
}  // namespace handle_traits

// COM on the calling thread in the given model (COINIT_*).
class ScopedCoInitialize : public ScopedInitialisation<handle_traits::Com> {
public:
    explicit ScopedCoInitialize(DWORD model) noexcept : ScopedInitialisation(CoInitializeEx(nullptr, model)) {}
};

// OLE on the calling thread (a single-threaded apartment): drag and drop, the clipboard.
class ScopedOleInit : public ScopedInitialisation<handle_traits::Ole> {
public:
    ScopedOleInit() noexcept : ScopedInitialisation(OleInitialize(nullptr)) {}
};
