/*
 * Implements both ends of file drag and drop over OLE. DropTarget holds the data object and its
 * file list from DragEnter until DragLeave or Drop. It asks folderAt for the folder under the
 * cursor and lets DecideDropEffect choose copy, move or nothing. On Drop it hands the files to
 * onDrop, which PostDropTo turns into a posted window message carrying a payload. DragFilesOut
 * goes the other way, wrapping paths in a data object and running DoDragDrop with a DropSource.
 * Both COM classes count their own references and delete themselves at zero.
 */
#include "main-program/file-operations/drag_drop.h"

#include <memory>

#include "common/posted_payload.h"
#include "main-program/file-operations/path_list.h"
#include "main-program/file-operations/shell_data.h"

namespace {

bool HasDriveLetter(const std::wstring& path) {
    return path.size() >= 2 && path[1] == L':' &&
           ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
}

wchar_t UpperLetter(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

}  // namespace

// The rules, first match wins: refused drops, then Ctrl for copy, Shift for move, the same drive
// for move, else copy, else move. Example: C:\a\x.jpg dropped on D:\b with no keys and both
// effects allowed gives copy; on C:\b it gives move.
DWORD DecideDropEffect(const std::vector<std::wstring>& files, const std::wstring& target, DWORD keyState,
                       DWORD allowed) {
    if (files.empty() || target.empty()) return DROPEFFECT_NONE;
    for (const std::wstring& file : files) {
        // Dropping a file into the folder it already lies in, or a folder onto itself, refuses the
        // whole drop.
        if (SamePath(ParentFolderOf(file), target) || SamePath(file, target)) return DROPEFFECT_NONE;
    }
    if ((keyState & MK_CONTROL) && (allowed & DROPEFFECT_COPY)) return DROPEFFECT_COPY;
    if ((keyState & MK_SHIFT) && (allowed & DROPEFFECT_MOVE)) return DROPEFFECT_MOVE;
    // Only the first file's drive letter is compared; a path without a drive letter falls through
    // to copy.
    const std::wstring& first = files.front();
    if (HasDriveLetter(first) && HasDriveLetter(target) && UpperLetter(first[0]) == UpperLetter(target[0]) &&
        (allowed & DROPEFFECT_MOVE)) {
        return DROPEFFECT_MOVE;
    }
    if (allowed & DROPEFFECT_COPY) return DROPEFFECT_COPY;
    if (allowed & DROPEFFECT_MOVE) return DROPEFFECT_MOVE;
    return DROPEFFECT_NONE;
}

// DropTarget ---------------------------------------------------------------------------------

DropTarget::DropTarget(FolderAtPoint folderAt, OnDrop onDrop)
    : folderAt_(std::move(folderAt)), onDrop_(std::move(onDrop)) {}

DropTarget::~DropTarget() {
    if (data_) data_->Release();
}

HRESULT DropTarget::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDropTarget) {
        *out = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG DropTarget::AddRef() { return ++refs_; }

ULONG DropTarget::Release() {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

DWORD DropTarget::Decide(DWORD keyState, POINTL point, DWORD allowed) const {
    if (files_.empty()) return DROPEFFECT_NONE;
    // Without folderAt the target is empty, and DecideDropEffect returns DROPEFFECT_NONE.
    const std::wstring target = folderAt_ ? folderAt_(POINT{point.x, point.y}) : std::wstring();
    return DecideDropEffect(files_, target, keyState, allowed);
}

HRESULT DropTarget::DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) {
    // Any data object still held is released before the new one is taken.
    if (data_) data_->Release();
    data_ = data;
    if (data_) data_->AddRef();
    files_ = FilesOf(data_);
    // On entry *effect holds the effects the source allows; on return it holds the decision.
    if (effect) *effect = Decide(keyState, point, *effect);
    return S_OK;
}

HRESULT DropTarget::DragOver(DWORD keyState, POINTL point, DWORD* effect) {
    if (effect) *effect = Decide(keyState, point, *effect);
    return S_OK;
}

HRESULT DropTarget::DragLeave() {
    if (data_) data_->Release();
    data_ = nullptr;
    files_.clear();
    return S_OK;
}

HRESULT DropTarget::Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) {
    // The files are read again from the object passed to Drop rather than from the one stored at
    // DragEnter.
    files_ = FilesOf(data);
    const DWORD allowed = effect ? *effect : DROPEFFECT_NONE;
    const DWORD decided = Decide(keyState, point, allowed);
    if (effect) *effect = decided;
    if (!files_.empty() && decided != DROPEFFECT_NONE && onDrop_) onDrop_(files_, decided, POINT{point.x, point.y});
    // Releases the data object held since DragEnter and clears the list, whether or not anything
    // was dropped.
    DragLeave();
    return S_OK;
}

DropTarget::OnDrop PostDropTo(HWND window, UINT message, DropTarget::FolderAtPoint folderAt) {
    // window, message and folderAt are captured by value, so the callback does not depend on the
    // caller's variables; the target is looked up again at the drop point.
    return [window, message, folderAt](const std::vector<std::wstring>& files, DWORD effect, POINT screen) {
        auto payload = std::make_unique<DroppedFiles>();
        payload->files = files;
        payload->effect = effect;
        payload->point = screen;
        if (folderAt) payload->target = folderAt(screen);
        PostOwned(window, message, std::move(payload));
    };
}

// DropSource ---------------------------------------------------------------------------------

HRESULT DropSource::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDropSource) {
        *out = static_cast<IDropSource*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG DropSource::AddRef() { return ++refs_; }

ULONG DropSource::Release() {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT DropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState) {
    if (escapePressed) return DRAGDROP_S_CANCEL;
    // Escape cancels; releasing both mouse buttons drops.
    if (!(keyState & (MK_LBUTTON | MK_RBUTTON))) return DRAGDROP_S_DROP;
    return S_OK;
}

HRESULT DropSource::GiveFeedback(DWORD) { return DRAGDROP_S_USEDEFAULTCURSORS; }

DWORD DragFilesOut(const std::vector<std::wstring>& paths) {
    Microsoft::WRL::ComPtr<IDataObject> data = MakeDataObject(paths);
    if (!data) return DROPEFFECT_NONE;
    DropSource* source = new DropSource();
    DWORD effect = DROPEFFECT_NONE;
    const HRESULT hr = DoDragDrop(data.Get(), source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
    // The caller's reference is given up once DoDragDrop returns.
    source->Release();
    // An effect is reported only for a completed drop; a cancel or an error gives DROPEFFECT_NONE.
    return hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}
