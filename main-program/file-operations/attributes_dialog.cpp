/*
 * Shows a modal dialog that sets the read-only, hidden, system and archive attributes of one or
 * more items. ShowAttributesDialog reads each path's attributes and derives each box's start state
 * with StartBoxState. It creates the window with the state on its own stack, then BuildControls
 * lays out the heading, the four boxes, the optional note and the buttons before RunModal is
 * handed the done flag. On OK, OnOk reads the boxes and ApplyAttributes writes each item through
 * NewAttributes and AttributesToWrite. The window procedure and every helper share that one
 * AttributesState, whose changed flag becomes the dialog's result.
 */
#include "main-program/file-operations/attributes_dialog.h"

#include "common/app_identity.h"
#include "common/dialogs.h"
#include "common/path_text.h"

// The order of this table is the index order of startStates, boxes and boxStates; the ids are the
// control ids the checkboxes are created with.
const std::array<AttributeBox, 4> kAttributeBoxes = {{
    {110, L"Только чтение", FILE_ATTRIBUTE_READONLY},
    {111, L"Скрытый", FILE_ATTRIBUTE_HIDDEN},
    {112, L"Системный", FILE_ATTRIBUTE_SYSTEM},
    {113, L"Архивный", FILE_ATTRIBUTE_ARCHIVE},
}};

const wchar_t* const kAttributesMixedNote =
    L"Серый флажок — у выбранных файлов по-разному; такой атрибут останется как есть.";

namespace {

constexpr wchar_t kClassName[] = L"ZAVAttributesDialog";
constexpr int kClientWidth = 380;
constexpr int kHeadingId = 100;
constexpr int kNoteId = 101;
constexpr int kBoxTop = 50;
constexpr int kBoxStep = 26;
// The top of the fourth box; the note is placed 30 below it.
constexpr int kLastBoxTop = kBoxTop + 3 * kBoxStep;  // 128

// Everything the dialog works on, on the stack of ShowAttributesDialog.
struct AttributesState {
    std::vector<std::wstring> paths;
    DialogFonts fonts;
    HBRUSH background = GetSysColorBrush(COLOR_BTNFACE);
    // One BST_ value per box, computed before the window exists so that BuildControls can pick
    // each box's style from it.
    std::array<int, 4> startStates{};
    bool withNote = false;
    HWND hwnd = nullptr;
    HWND focus = nullptr;  // the control that gets the focus when the dialog is activated
    std::array<HWND, 4> boxes{};
    // Set by Finish and on WM_DESTROY; handed to RunModal.
    bool done = false;
    // Set only when ApplyAttributes wrote at least one item; ShowAttributesDialog returns it.
    bool changed = false;
};

HWND AddStatic(HWND parent, int id, const wchar_t* text, DWORD style, int x, int y, int w, int h, HFONT font) {
    HWND control = CreateWindowExW(0, L"STATIC", text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                                   nullptr);
    // When creation fails the null handle is returned and no font is set.
    if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

void BuildControls(AttributesState& s) {
    HWND hwnd = s.hwnd;
    AddStatic(hwnd, kHeadingId, AttributesHeading(s.paths).c_str(), SS_LEFT | SS_ENDELLIPSIS | SS_NOPREFIX, 18, 18,
              344, 22, s.fonts.headingFont);
    for (size_t i = 0; i < kAttributeBoxes.size(); ++i) {
        const bool mixed = s.startStates[i] == BST_INDETERMINATE;
        // Only a box that starts grey gets the three-state style, so the user can cycle it back to
        // "keep as is"; a box that starts checked or unchecked toggles between those two only.
        DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (mixed ? BS_AUTO3STATE : BS_AUTOCHECKBOX);
        // WS_GROUP on the first box starts a group at the boxes for dialog navigation.
        if (i == 0) style |= WS_GROUP;
        HWND box = CreateWindowExW(0, L"BUTTON", kAttributeBoxes[i].label, style, 18,
                                   kBoxTop + kBoxStep * static_cast<int>(i), 344, 22, hwnd,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(kAttributeBoxes[i].id)),
                                   GetModuleHandleW(nullptr), nullptr);
        PrepareDialogCheck(box, s.fonts.normalFont);
        SendMessageW(box, BM_SETCHECK, static_cast<WPARAM>(s.startStates[i]), 0);
        s.boxes[i] = box;
    }
    if (s.withNote) {
        AddStatic(hwnd, kNoteId, kAttributesMixedNote, SS_LEFT, 18, kLastBoxTop + 30, 344, 36, s.fonts.smallFont);
    }
    // With the note the client height is 256, so the buttons sit at 208; without it the height is
    // 212 and the buttons sit at 164.
    const int buttonsTop = AttributesDialogHeight(s.withNote) - 48;
    CreateDialogButton(hwnd, L"ОК", 162, buttonsTop, 96, 30, IDOK, s.fonts.normalFont, true);
    CreateDialogButton(hwnd, L"Отмена", 266, buttonsTop, 96, 30, IDCANCEL, s.fonts.normalFont, false);
    s.focus = s.boxes[0];
}

// WM_DESTROY sets done as well, so a window destroyed by any other path also ends the modal run.
void Finish(AttributesState& s) {
    s.done = true;
    DestroyWindow(s.hwnd);
}

void OnOk(AttributesState& s) {
    // The boxes are read only now, at OK; BM_GETCHECK returns the same BST_ values that
    // NewAttributes expects.
    std::array<int, 4> states{};
    for (size_t i = 0; i < states.size(); ++i) {
        states[i] = static_cast<int>(SendMessageW(s.boxes[i], BM_GETCHECK, 0, 0));
    }
    int failures = 0;
    // changed becomes true if any item was written, even when others failed.
    if (ApplyAttributes(s.paths, states, failures) > 0) s.changed = true;
    if (failures != 0) {
        // One warning for all failures, shown before the window is destroyed so that the dialog
        // owns it.
        MessageBoxW(s.hwnd, AttributesFailureText(failures).c_str(), kProgramName, MB_OK | MB_ICONWARNING);
    }
    Finish(s);
}

LRESULT CALLBACK AttributesDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    AttributesState* s = DialogStateOf<AttributesState>(hwnd, message, lParam);
    // Messages for which no state is found yet go straight to the default procedure.
    if (!s) return DefWindowProcW(hwnd, message, wParam, lParam);
    LRESULT result = 0;
    if (HandleDialogBasics(*s, hwnd, message, wParam, lParam, kNoteId, &result)) return result;
    switch (message) {
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                    OnOk(*s);
                    return 0;
                case IDCANCEL:
                    Finish(*s);
                    return 0;
                // Box clicks end up here: the auto styles toggle the boxes themselves, and nothing
                // is written before OK.
                default:
                    return 0;
            }
        // Closing the window acts as Cancel: nothing is written.
        case WM_CLOSE:
            Finish(*s);
            return 0;
        case WM_DESTROY:
            s->done = true;
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

// Example: three items of which two are read-only gives the third state for the read-only box; an
// empty list gives unchecked, because a count of zero is tested first.
int StartBoxState(const std::vector<DWORD>& attributes, DWORD bit) {
    size_t with = 0;
    for (DWORD value : attributes) {
        if (value & bit) ++with;
    }
    if (with == 0) return BST_UNCHECKED;
    return with == attributes.size() ? BST_CHECKED : BST_INDETERMINATE;
}

// Starts from the masked value, so bits outside kAttributesKeptMask are never written back.
// Example: current read-only plus archive, boxes {unchecked, checked, third, checked} gives hidden
// plus archive, with the system bit left as it was.
DWORD NewAttributes(DWORD current, const std::array<int, 4>& boxStates) {
    DWORD value = current & kAttributesKeptMask;
    for (size_t i = 0; i < kAttributeBoxes.size(); ++i) {
        if (boxStates[i] == BST_CHECKED) {
            value |= kAttributeBoxes[i].bit;
        } else if (boxStates[i] == BST_UNCHECKED) {
            value &= ~kAttributeBoxes[i].bit;
        }
    }
    return value;
}

// A value with every bit cleared is written as FILE_ATTRIBUTE_NORMAL.
DWORD AttributesToWrite(DWORD newValue) { return newValue == 0 ? FILE_ATTRIBUTE_NORMAL : newValue; }

std::wstring AttributesHeading(const std::vector<std::wstring>& paths) {
    if (paths.size() == 1) return FileNameOf(paths.front());
    return L"Выбрано файлов: " + std::to_wstring(paths.size());
}

std::wstring AttributesFailureText(int failures) {
    return L"Не удалось изменить атрибуты у файлов: " + std::to_wstring(failures) +
           L".\nВозможно, нет прав на запись или файл занят другой программой.";
}

// The note adds 44 to the content height; the extra 48 holds the 30-high buttons with margins.
int AttributesDialogHeight(bool withNote) { return (withNote ? 208 : 164) + 48; }

int ApplyAttributes(const std::vector<std::wstring>& paths, const std::array<int, 4>& boxStates, int& failures) {
    failures = 0;
    int written = 0;
    for (const std::wstring& path : paths) {
        // The attributes are read again at OK rather than taken from the dialog's start; an item
        // that has vanished since then is skipped and counts neither as written nor as failed.
        const DWORD current = GetFileAttributesW(path.c_str());
        if (current == INVALID_FILE_ATTRIBUTES) continue;
        const DWORD value = NewAttributes(current, boxStates);
        // Compared with the masked current value, so an item the boxes leave unchanged costs no
        // write.
        if (value == (current & kAttributesKeptMask)) continue;
        if (SetFileAttributesW(path.c_str(), AttributesToWrite(value))) {
            ++written;
        } else {
            ++failures;
        }
    }
    return written;
}

bool ShowAttributesDialog(HWND owner, const std::vector<std::wstring>& paths) {
    if (paths.empty()) return false;
    if (!RegisterDialogClass(kClassName, AttributesDialogProc)) return false;

    AttributesState state;
    state.paths = paths;
    std::vector<DWORD> readable;
    for (const std::wstring& path : paths) {
        const DWORD value = GetFileAttributesW(path.c_str());
        // An unreadable item stays in state.paths but takes no part in the start states; when no
        // item is readable every box starts unchecked.
        if (value != INVALID_FILE_ATTRIBUTES) readable.push_back(value);
    }
    for (size_t i = 0; i < kAttributeBoxes.size(); ++i) {
        state.startStates[i] = StartBoxState(readable, kAttributeBoxes[i].bit);
        // Any box that starts grey brings in the note and the taller layout.
        if (state.startStates[i] == BST_INDETERMINATE) state.withNote = true;
    }

    // The state's address is the creation parameter, and the size is left at zero until
    // CenterDialog sets it.
    HWND hwnd = CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME, kClassName, L"Атрибуты файла",
                                WS_POPUPWINDOW | WS_CAPTION | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                                owner, nullptr, GetModuleHandleW(nullptr), &state);
    if (!hwnd) return false;
    // The controls are built once the window exists; CenterDialog then uses the height that
    // depends on withNote.
    BuildControls(state);
    CenterDialog(hwnd, owner, kClientWidth, AttributesDialogHeight(state.withNote));
    SetFocus(state.focus);
    RunModal(hwnd, owner, state.done);
    return state.changed;
}
