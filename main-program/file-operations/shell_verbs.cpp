/*
 * Opens the shell's properties sheet for one path: first through ShellExecuteExW with the
 * "properties" verb, and when that fails, through the item's own context menu.
 */
#include "main-program/file-operations/shell_verbs.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include "common/handles.h"
#include "common/hresult_log.h"

using Microsoft::WRL::ComPtr;

namespace {

// Resolves the path to an absolute item id, splits it into parent folder and child, asks the
// parent for the child's context menu, and invokes the verb by its ANSI name. Returns false at the
// first step that fails.
bool InvokeThroughContextMenu(HWND owner, const std::wstring& path, const char* verb) {
    ScopedCoTaskMem<ITEMIDLIST> id;
    if (FAILED(SHParseDisplayName(path.c_str(), nullptr, reinterpret_cast<PIDLIST_ABSOLUTE*>(id.put()), 0, nullptr))) {
        return false;
    }
    ComPtr<IShellFolder> parent;
    PCUITEMID_CHILD child = nullptr;
    // child points into id, so id must stay alive until GetUIObjectOf has used it.
    if (FAILED(SHBindToParent(reinterpret_cast<PCIDLIST_ABSOLUTE>(id.get()), IID_PPV_ARGS(&parent), &child))) return false;
    ComPtr<IContextMenu> menu;
    if (FAILED(parent->GetUIObjectOf(owner, 1, &child, IID_IContextMenu, nullptr,
                                     reinterpret_cast<void**>(menu.GetAddressOf())))) {
        return false;
    }
    CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof(info);
    info.hwnd = owner;
    info.lpVerb = verb;
    info.nShow = SW_SHOWNORMAL;
    return LogIfFailed(menu->InvokeCommand(&info), L"IContextMenu::InvokeCommand");
}

}  // namespace

bool ShowShellProperties(HWND owner, const std::wstring& path) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // SEE_MASK_INVOKEIDLIST makes the shell go through the item's context-menu handler.
    // SEE_MASK_FLAG_NO_UI keeps a failure silent, so the fallback can run without an error box
    // first.
    info.fMask = SEE_MASK_INVOKEIDLIST | SEE_MASK_FLAG_NO_UI;
    info.hwnd = owner;
    info.lpVerb = L"properties";
    info.lpFile = path.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info)) return true;
    // Some shells refuse the verb with the handler flag (error 87); the item's own menu has it.
    return InvokeThroughContextMenu(owner, path, "properties");
}
