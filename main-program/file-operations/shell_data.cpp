/*
 * Builds the shell's own data object for a set of paths, adds a "Preferred DropEffect" value that
 * tells a paste whether to copy or move, puts the object on the OLE clipboard, and reads file
 * lists and that effect back. MakeDataObject asks the first path's parent folder for a data object
 * over the child items. WithPreferredEffect first tries SetData on that object; where SetData is
 * refused, it wraps the object in EffectDataObject, which answers the effect format itself and
 * forwards every other call. PutFilesOnClipboard chains these two steps and flushes the clipboard.
 * ReadClipboardFiles reads CF_HDROP through FilesOf and the effect through PreferredEffectOf.
 */
#include "main-program/file-operations/shell_data.h"

#include <shlobj.h>
#include <shobjidl.h>

#include "common/clipboard.h"
#include "common/handles.h"
#include "common/hresult_log.h"
#include "main-program/file-operations/path_list.h"

using Microsoft::WRL::ComPtr;

namespace {

// Registers the format once and caches its id in a function-local static. A registered name yields
// the same id in every process of the session, so the writer and the reader agree on it.
UINT PreferredEffectFormat() {
    static const UINT format = RegisterClipboardFormatW(CFSTR_PREFERREDDROPEFFECT);
    return format;
}

// Describes the effect as plain global memory: content aspect, every index (-1), and no target
// device.
FORMATETC EffectFormat() {
    return {static_cast<CLIPFORMAT>(PreferredEffectFormat()), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

// Matches on the format id and accepts any tymed mask that includes TYMED_HGLOBAL, so a caller
// that offers several media still gets the effect. A null pointer never matches, so that call goes
// on to the inner object.
bool IsEffectFormat(const FORMATETC* f) {
    return f && f->cfFormat == PreferredEffectFormat() && (f->tymed & TYMED_HGLOBAL);
}

// Allocates a movable block that holds one DWORD, and the caller owns the handle. If the lock
// fails, the block is freed and null is returned, so no handle is left behind.
HGLOBAL EffectBlock(DWORD effect) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof(DWORD));
    if (!memory) return nullptr;
    if (auto* p = static_cast<DWORD*>(GlobalLock(memory))) {
        *p = effect;
        GlobalUnlock(memory);
        return memory;
    }
    GlobalFree(memory);
    return nullptr;
}

// A data object that answers "Preferred DropEffect" itself and passes the rest to the shell's.
// Used on the interface thread only, so its count is not interlocked.
class EffectDataObject : public IDataObject {
public:
    // The ComPtr takes its own reference to inner. The count starts at 1, and the creator adopts
    // that reference with Attach instead of AddRef.
    EffectDataObject(IDataObject* inner, DWORD effect) : inner_(inner), effect_(effect) {}

    // Only IUnknown and IDataObject are answered. Any other interface the inner object has is not
    // exposed through the wrapper.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDataObject) {
            *out = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    // The object deletes itself when the count reaches zero. The destructor is private, so Release
    // is the only way the object can end.
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    // For the effect format, each call hands out a fresh block. pUnkForRelease is null, so the
    // caller owns the block and frees it with ReleaseStgMedium.
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (!IsEffectFormat(format)) return inner_->GetData(format, medium);
        if (!medium) return E_POINTER;
        HGLOBAL block = EffectBlock(effect_);
        if (!block) return E_OUTOFMEMORY;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = block;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    // The effect is offered only as a new block. A request to write it into a medium the caller
    // supplies is refused with DATA_E_FORMATETC.
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* format, STGMEDIUM* medium) override {
        if (IsEffectFormat(format)) return DATA_E_FORMATETC;
        return inner_->GetDataHere(format, medium);
    }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        return IsEffectFormat(format) ? S_OK : inner_->QueryGetData(format);
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override {
        return inner_->GetCanonicalFormatEtc(in, out);
    }
    // An effect set here replaces effect_ and never reaches the inner object. A block shorter than
    // a DWORD, or one that will not lock, keeps the old value but still returns S_OK. When release
    // is set, the medium is freed in every case.
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override {
        if (!IsEffectFormat(format)) return inner_->SetData(format, medium, release);
        if (!medium || medium->tymed != TYMED_HGLOBAL) return DV_E_TYMED;
        if (const auto* p = static_cast<const DWORD*>(GlobalLock(medium->hGlobal))) {
            if (GlobalSize(medium->hGlobal) >= sizeof(DWORD)) effect_ = *p;
            GlobalUnlock(medium->hGlobal);
        }
        if (release) ReleaseStgMedium(medium);
        return S_OK;
    }
    // For DATADIR_GET, the inner list is copied without any entry for the effect format, so that
    // format is not listed twice, and one effect entry is appended. The standard enumerator then
    // serves the list. If the inner object cannot enumerate, the list holds the effect alone.
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (direction != DATADIR_GET) return inner_->EnumFormatEtc(direction, out);
        std::vector<FORMATETC> formats;
        ComPtr<IEnumFORMATETC> inner;
        if (SUCCEEDED(inner_->EnumFormatEtc(DATADIR_GET, &inner)) && inner) {
            FORMATETC f;
            while (inner->Next(1, &f, nullptr) == S_OK) {
                if (f.ptd) CoTaskMemFree(f.ptd);  // the list below needs no target device
                f.ptd = nullptr;
                if (f.cfFormat != PreferredEffectFormat()) formats.push_back(f);
            }
        }
        formats.push_back(EffectFormat());
        return SHCreateStdEnumFmtEtc(static_cast<UINT>(formats.size()), formats.data(), out);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* f, DWORD flags, IAdviseSink* sink, DWORD* connection) override {
        return inner_->DAdvise(f, flags, sink, connection);
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD connection) override { return inner_->DUnadvise(connection); }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** out) override { return inner_->EnumDAdvise(out); }

private:
    virtual ~EffectDataObject() = default;
    // Starts at 1 for the reference the creator adopts.
    ULONG refs_ = 1;
    ComPtr<IDataObject> inner_;
    // The current effect. SetData can change it after construction.
    DWORD effect_;
};

}  // namespace

// Parses the first path's parent from the desktop, binds to that folder, and parses each path's
// item name relative to it. An item that fails to parse is skipped, so the object may cover fewer
// items than were given. A path with another parent is still looked up by its name in this folder.
ComPtr<IDataObject> MakeDataObject(const std::vector<std::wstring>& paths) {
    if (paths.empty()) return nullptr;
    const std::wstring parent = ParentFolderOf(paths.front());
    if (parent.empty()) return nullptr;
    ComPtr<IShellFolder> desktop;
    if (!LogIfFailed(SHGetDesktopFolder(&desktop), L"SHGetDesktopFolder")) return nullptr;
    ScopedCoTaskMem<ITEMIDLIST> parentId;
    // ParseDisplayName takes a non-const buffer, hence the copy.
    std::wstring parentName = parent;
    if (FAILED(desktop->ParseDisplayName(nullptr, nullptr, parentName.data(), nullptr,
                                         reinterpret_cast<PIDLIST_RELATIVE*>(parentId.put()), nullptr))) {
        return nullptr;
    }
    ComPtr<IShellFolder> folder;
    if (FAILED(desktop->BindToObject(parentId.get(), nullptr, IID_PPV_ARGS(&folder)))) return nullptr;
    // children keeps each child id alive and frees it later, while ids holds the raw pointers that
    // GetUIObjectOf needs. The two vectors always grow in step.
    std::vector<ScopedCoTaskMem<ITEMIDLIST>> children;
    std::vector<PCUITEMID_CHILD> ids;
    for (const std::wstring& path : paths) {
        std::wstring name = ItemNameOf(path);
        PIDLIST_RELATIVE child = nullptr;
        if (FAILED(folder->ParseDisplayName(nullptr, nullptr, name.data(), nullptr, &child, nullptr)) || !child) continue;
        children.emplace_back(reinterpret_cast<ITEMIDLIST*>(child));
        ids.push_back(reinterpret_cast<PCUITEMID_CHILD>(child));
    }
    // When no item parses, the result is null rather than an empty object.
    if (ids.empty()) return nullptr;
    ComPtr<IDataObject> object;
    if (FAILED(folder->GetUIObjectOf(nullptr, static_cast<UINT>(ids.size()), ids.data(), IID_IDataObject, nullptr,
                                     reinterpret_cast<void**>(object.GetAddressOf())))) {
        return nullptr;
    }
    return object;
}

// On success, the returned ComPtr holds an extra reference to the same object. Otherwise it holds
// the wrapper, which keeps its own reference to object.
ComPtr<IDataObject> WithPreferredEffect(IDataObject* object, DWORD effect) {
    if (!object) return nullptr;
    FORMATETC format = EffectFormat();
    STGMEDIUM medium{};
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = EffectBlock(effect);
    if (medium.hGlobal) {
        // Taken: the object owns the memory now. Refused: the memory is still ours.
        if (SUCCEEDED(object->SetData(&format, &medium, TRUE))) return object;
        GlobalFree(medium.hGlobal);
    }
    // Reached when the block could not be allocated or SetData failed. The wrapper then carries
    // the effect. For example, an object that answers E_NOTIMPL to SetData ends up wrapped, and a
    // paste that asks for the effect gets the value from the wrapper.
    ComPtr<IDataObject> wrapped;
    // Attach adopts the constructor's initial count of 1 without adding another reference.
    wrapped.Attach(new EffectDataObject(object, effect));
    return wrapped;
}

// Once OleSetClipboard succeeds, the clipboard keeps its own reference. Flushing renders the data
// so that it outlives this process. A failed flush is only logged, and the call still returns true
// because the data was set.
bool PutFilesOnClipboard(const std::vector<std::wstring>& paths, DWORD effect) {
    if (paths.empty()) return false;
    ComPtr<IDataObject> shell = MakeDataObject(paths);
    if (!shell) return false;
    ComPtr<IDataObject> object = WithPreferredEffect(shell.Get(), effect);
    if (!object || !LogIfFailed(OleSetClipboard(object.Get()), L"OleSetClipboard")) return false;
    LogIfFailed(OleFlushClipboard(), L"OleFlushClipboard");
    return true;
}

// Reads CF_HDROP as global memory and parses the locked block together with its size; any failure
// gives an empty list. Once GetData has succeeded, the medium is released on every path, whatever
// its tymed.
std::vector<std::wstring> FilesOf(IDataObject* object) {
    std::vector<std::wstring> files;
    if (!object) return files;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(object->GetData(&format, &medium))) return files;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
        if (const void* p = GlobalLock(medium.hGlobal)) {
            files = ParseDropFiles(p, GlobalSize(medium.hGlobal));
            GlobalUnlock(medium.hGlobal);
        }
    }
    ReleaseStgMedium(&medium);
    return files;
}

// 0 stands for "no effect given". A medium that is not global memory, or is shorter than a DWORD,
// also gives 0.
DWORD PreferredEffectOf(IDataObject* object) {
    if (!object) return 0;
    FORMATETC format = EffectFormat();
    STGMEDIUM medium{};
    if (FAILED(object->GetData(&format, &medium))) return 0;
    DWORD effect = 0;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
        if (const auto* p = static_cast<const DWORD*>(GlobalLock(medium.hGlobal))) {
            if (GlobalSize(medium.hGlobal) >= sizeof(DWORD)) effect = *p;
            GlobalUnlock(medium.hGlobal);
        }
    }
    ReleaseStgMedium(&medium);
    return effect;
}

// Both outputs are reset first, so they are defined on every return. A clipboard with files but no
// effect returns true with effect 0.
bool ReadClipboardFiles(std::vector<std::wstring>& paths, DWORD& effect) {
    paths.clear();
    effect = 0;
    ComPtr<IDataObject> object;
    if (FAILED(OleGetClipboard(&object)) || !object) return false;
    paths = FilesOf(object.Get());
    effect = PreferredEffectOf(object.Get());
    return !paths.empty();
}

// Tries up to 10 times, 10 ms apart (about 100 ms at most), because OpenClipboard fails while
// another window has the clipboard open. Returns whether EmptyClipboard succeeded; the clipboard
// is closed either way.
bool EmptyTheClipboard(HWND owner) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (OpenClipboard(owner)) {
            const bool emptied = EmptyClipboard() != FALSE;
            CloseClipboard();
            return emptied;
        }
        Sleep(10);
    }
    return false;
}
