/*
 * Lets the user edit a string in a modal dialog with one multi-line edit and two buttons.
 * ShowTextDialog keeps a TextDialogState on its stack, passes it as the window's creation
 * parameter, builds the controls and hands state.done to RunModal. The edit's subclass turns Enter
 * and Escape into posted IDOK and IDCANCEL commands. TextDialogProc routes those commands to OnOk
 * or Finish, and both destroy the window and set done. The caller's string is replaced only when
 * OnOk has run.
 */
#include "picture-editor/dialogs/text_dialog.h"

#include "common/dialogs.h"

#include <commctrl.h>

namespace Editor {

namespace {

constexpr UINT_PTR kEditSubclassId = 1;

// Everything the dialog works on, on the stack of ShowTextDialog.
struct TextDialogState {
    std::wstring text;
    DialogFonts fonts;
    HBRUSH background = GetSysColorBrush(COLOR_BTNFACE);
    HWND hwnd = nullptr;
    HWND edit = nullptr;
    HWND focus = nullptr;  // the control that gets the focus when the dialog is activated again
    bool done = false;
    bool accepted = false;
};

bool ShiftDown() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }

// Enter alone accepts, Shift+Enter inserts a line break, Escape cancels; the characters those keys
// produce never reach the edit, so that a line break is inserted exactly once.
LRESULT CALLBACK TextEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
    switch (message) {
        case WM_GETDLGCODE: {
            // Adding DLGC_WANTMESSAGE asks dialog navigation to pass Enter and Escape key-downs to
            // the edit. Without it, they would not reach the WM_KEYDOWN case below.
            LRESULT code = DefSubclassProc(edit, message, wParam, lParam);
            const MSG* msg = reinterpret_cast<const MSG*>(lParam);
            if (msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
                code |= DLGC_WANTMESSAGE;
            }
            return code;
        }
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                if (ShiftDown()) {
                    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"\r\n"));
                } else {
                    // The command is posted rather than sent, so the dialog is destroyed only
                    // after the edit has returned from this key-down.
                    PostMessageW(GetParent(edit), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                }
                return 0;
            }
            if (wParam == VK_ESCAPE) {
                PostMessageW(GetParent(edit), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                return 0;
            }
            break;
        case WM_CHAR:
            // These are the characters produced by Enter, Ctrl+Enter and Escape. With
            // ES_WANTRETURN, a '\r' reaching the edit would add a second line break after the one
            // already inserted for Shift+Enter.
            if (wParam == L'\r' || wParam == L'\n' || wParam == 0x1B) return 0;
            break;
        case WM_NCDESTROY:
            // The subclass is removed when the edit is finally destroyed, while its id is still
            // known.
            RemoveWindowSubclass(edit, TextEditProc, id);
            break;
        default:
            break;
    }
    return DefSubclassProc(edit, message, wParam, lParam);
}

void BuildControls(TextDialogState& s) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    s.edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL |
                                 ES_WANTRETURN,
                             16, 16, 412, 90, s.hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTextDialogEditId)),
                             instance, nullptr);
    if (s.edit) {
        SendMessageW(s.edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        // Raises the edit's text limit above its default, so long texts are neither cut off nor
        // refused.
        SendMessageW(s.edit, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
        SetWindowTextW(s.edit, s.text.c_str());
        const LRESULT length = GetWindowTextLengthW(s.edit);
        // Start and end are both the length, so the caret sits after the last character and
        // nothing is selected.
        SendMessageW(s.edit, EM_SETSEL, length, length);
        SetWindowSubclass(s.edit, TextEditProc, kEditSubclassId, 0);
    }
    CreateDialogButton(s.hwnd, L"ОК", 232, 120, 92, 28, IDOK, s.fonts.normalFont, true);
    CreateDialogButton(s.hwnd, L"Отмена", 336, 120, 92, 28, IDCANCEL, s.fonts.normalFont, false);
    s.focus = s.edit;
}

void Finish(TextDialogState& s) {
    s.done = true;
    DestroyWindow(s.hwnd);
}

void OnOk(TextDialogState& s) {
    if (s.edit) {
        const int length = GetWindowTextLengthW(s.edit);
        // The extra character holds GetWindowTextW's terminating null. Resizing to the copied
        // count drops it, and a failed copy (0) leaves an empty text.
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        const int copied = GetWindowTextW(s.edit, text.data(), length + 1);
        text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
        s.text = std::move(text);
    }
    s.accepted = true;
    Finish(s);
}

LRESULT CALLBACK TextDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    TextDialogState* s = DialogStateOf<TextDialogState>(hwnd, message, lParam);
    if (!s) return DefWindowProcW(hwnd, message, wParam, lParam);
    LRESULT result = 0;
    if (HandleDialogBasics(*s, hwnd, message, wParam, lParam, 0, &result)) return result;
    switch (message) {
        case WM_COMMAND:
            // Once done is set, a command still in the queue is ignored. For example, Enter
            // pressed twice posts IDOK twice, and the second would otherwise call DestroyWindow on
            // the dead window.
            if (s->done) return 0;
            if (LOWORD(wParam) == IDOK) {
                OnOk(*s);
            } else if (LOWORD(wParam) == IDCANCEL) {
                Finish(*s);
            }
            return 0;
        case WM_CLOSE:
            Finish(*s);
            return 0;
        case WM_DESTROY:
            // Any destruction, not only Finish, marks the dialog done so that the modal loop ends.
            s->done = true;
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

bool ShowTextDialog(HWND owner, std::wstring& text) {
    if (!RegisterDialogClass(kTextDialogClass, TextDialogProc)) return false;
    TextDialogState state;
    state.text = text;
    HWND hwnd = CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME, kTextDialogClass, kTextDialogTitle,
                                WS_POPUPWINDOW | WS_CAPTION | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                                owner, nullptr, GetModuleHandleW(nullptr), &state);
    if (!hwnd) return false;
    BuildControls(state);
    CenterDialog(hwnd, owner, kTextDialogWidth, kTextDialogHeight);
    SetFocus(state.focus);
    // The caller's text is untouched unless the loop succeeded and OnOk set accepted.
    if (!RunModal(hwnd, owner, state.done) || !state.accepted) return false;
    text = std::move(state.text);
    return true;
}

}  // namespace Editor
