/*
 * Sends files to the Recycle Bin through the shell. The single-file call tries the IFileOperation
 * object first and falls back to SHFileOperationW only when a step reports E_NOTIMPL. Either way,
 * success also needs the file to be gone afterwards. The multi-file call checks every path against
 * the shell's length limit before anything is deleted. It then makes one SHFileOperationW call
 * with only undo allowed, so the shell may confirm and show progress.
 */
#include "main-program/file-operations/recycle_bin.h"

#include "common/app_identity.h"
#include "common/file_checks.h"
#include "common/hresult_log.h"
#include "main-program/file-operations/path_list.h"

#include <windows.h>
#include <shellapi.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <vector>

using Microsoft::WRL::ComPtr;

namespace {

// No progress, confirmations or error dialogs; FOF_ALLOWUNDO sends the item to the bin instead of
// removing it for good.
constexpr DWORD kSilentUndoFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;

bool FileGone(const std::wstring& path) { return !PathExists(path); }

enum class Outcome { Done, Failed, NotImplemented };

Outcome DeleteWithFileOperation(const std::wstring& path) {
    ComPtr<IFileOperation> op;
    HRESULT hr = CoCreateInstance(CLSID_FileOperation, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&op));
    // E_NOTIMPL from creation picks the older call; any other failure is final.
    if (!LogIfFailed(hr, L"CoCreateInstance(FileOperation)")) return hr == E_NOTIMPL ? Outcome::NotImplemented : Outcome::Failed;
    hr = op->SetOperationFlags(kSilentUndoFlags);
    if (hr == E_NOTIMPL) return Outcome::NotImplemented;
    if (FAILED(hr)) return Outcome::Failed;
    ComPtr<IShellItem> item;
    if (!LogIfFailed(SHCreateItemFromParsingName(path.c_str(), nullptr, IID_PPV_ARGS(&item)),
                     L"SHCreateItemFromParsingName")) {
        return Outcome::Failed;
    }
    hr = op->DeleteItem(item.Get(), nullptr);
    if (hr == E_NOTIMPL) return Outcome::NotImplemented;
    if (FAILED(hr)) return Outcome::Failed;
    hr = op->PerformOperations();
    if (hr == E_NOTIMPL) return Outcome::NotImplemented;
    BOOL aborted = FALSE;
    // A call that succeeds can still report aborted items; these count as failure, as does a
    // failed query of that state.
    if (!LogIfFailed(hr, L"IFileOperation::PerformOperations") || FAILED(op->GetAnyOperationsAborted(&aborted)) || aborted) return Outcome::Failed;
    // The existence check catches a run that reports success but leaves the file in place.
    return FileGone(path) ? Outcome::Done : Outcome::Failed;
}

// The older shell call, for runtimes whose file-operation object exists but does nothing.
bool DeleteWithShFileOperation(const std::wstring& path) {
    std::vector<wchar_t> from = BuildPathList({path});
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.data();
    op.fFlags = static_cast<FILEOP_FLAGS>(FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_NOERRORUI);
    // A nonzero return or an aborted item is failure; otherwise the file must also be gone.
    if (SHFileOperationW(&op) != 0 || op.fAnyOperationsAborted) return false;
    return FileGone(path);
}

}  // namespace

bool DeleteToRecycleBin(const std::wstring& path) {
    switch (DeleteWithFileOperation(path)) {
        case Outcome::Done: return true;
        case Outcome::Failed: return false;
        case Outcome::NotImplemented: return DeleteWithShFileOperation(path);
    }
    // Reached only for an Outcome outside the three cases, so every path returns a value.
    return false;
}

bool RecyclePaths(HWND owner, const std::vector<std::wstring>& paths) {
    // An empty list is refused before the shell is called.
    if (paths.empty()) return false;
    const std::wstring tooLong = FirstPathTooLong(paths);
    if (!tooLong.empty()) {
        // One path over the limit stops the whole batch with a warning, so nothing is partly
        // deleted.
        MessageBoxW(owner, PathTooLongMessage(tooLong).c_str(), kProgramName, MB_OK | MB_ICONWARNING);
        return false;
    }
    std::vector<wchar_t> from = BuildPathList(paths);
    SHFILEOPSTRUCTW op{};
    op.hwnd = owner;
    op.wFunc = FO_DELETE;
    op.pFrom = from.data();
    // Only FOF_ALLOWUNDO: the shell's own confirmation, progress and error dialogs stay on, owned
    // by owner.
    op.fFlags = static_cast<FILEOP_FLAGS>(FOF_ALLOWUNDO);
    // Unlike DeleteToRecycleBin, this does not check afterwards that the files are gone.
    return SHFileOperationW(&op) == 0 && !op.fAnyOperationsAborted;
}
