#pragma once
// Dragging files out of the program and dropping files onto its windows, in the shell's format.
#include <windows.h>
#include <oleidl.h>

#include <functional>
#include <string>
#include <vector>

// The effect a drop of these files onto the target folder gets, from the keys held (MK_CONTROL,
// MK_SHIFT) and the effects the source allows: none onto the files' own folder or onto one of
// them; Ctrl copies, Shift moves; within one drive a move, across drives a copy.
DWORD DecideDropEffect(const std::vector<std::wstring>& files, const std::wstring& target, DWORD keyState,
                       DWORD allowed);

// Files dropped onto a window, handed over from the drop to a posted message so that the program
// the files came from is not kept waiting while they are transferred. Posted with PostOwned; the
// receiver owns it (see main-program/app_messages.h).
struct DroppedFiles {
    std::vector<std::wstring> files;
    DWORD effect = DROPEFFECT_NONE;
    POINT point{};       // screen coordinates of the drop
    std::wstring target;  // the folder under the point when the files were dropped
};

// The drop target of one window. Its callbacks: the folder under a screen point (empty: no
// target there) and what to do with a drop (the files, the effect, the point). A plain count:
// used on the interface thread only.
class DropTarget : public IDropTarget {
public:
    using FolderAtPoint = std::function<std::wstring(POINT screen)>;
    using OnDrop = std::function<void(const std::vector<std::wstring>& files, DWORD effect, POINT screen)>;
    DropTarget(FolderAtPoint folderAt, OnDrop onDrop);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;

private:
    virtual ~DropTarget();
    DWORD Decide(DWORD keyState, POINTL point, DWORD allowed) const;
    ULONG refs_ = 1;
    FolderAtPoint folderAt_;
    OnDrop onDrop_;
    IDataObject* data_ = nullptr;  // held between enter and leave or drop
    std::vector<std::wstring> files_;
};

// A drop callback that only copies the list and posts it to the window as `message` with a
// DroppedFiles payload (its target from `folderAt` at the drop's point, when given); the transfer
// runs when the window takes the message.
DropTarget::OnDrop PostDropTo(HWND window, UINT message, DropTarget::FolderAtPoint folderAt = nullptr);

// The drop source of a drag started by this program. A plain count: interface thread only.
class DropSource : public IDropSource {
public:
    DropSource() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escapePressed, DWORD keyState) override;
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override;

private:
    virtual ~DropSource() = default;
    ULONG refs_ = 1;
};

// Drags the files (sharing one folder) out with the shell's data object, allowing copy and move;
// the effect the drop reported (DROPEFFECT_NONE when cancelled or when no data object could be
// made). Runs the modal drag loop.
DWORD DragFilesOut(const std::vector<std::wstring>& paths);
