/*
 * Runs the modal batch-rename window: BuildControls lays out the fields from the saved settings,
 * and once `ready` is set every edit, check or selection change calls Recompute, which reads the
 * fields, computes the new names and refills the preview list. OnRename recomputes and stores the
 * values, refuses duplicate or invalid targets, then renames through RenameInTwoPhases and closes
 * the window. All of it works on one RenameDialogState, which ShowBatchRenameDialog keeps on its
 * stack and hands to the window as its creation parameter. RunModal returns once `done` is set,
 * either by Finish or by WM_DESTROY.
 */
#include "main-program/batch-tools/rename/rename_dialog.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <algorithm>

#include "common/app_identity.h"
#include "common/dialogs.h"
#include "common/path_text.h"
#include "common/settings.h"
#include "main-program/batch-tools/rename/rename_names.h"
#include "main-program/batch-tools/rename/two_phase_rename.h"

namespace {

// Window class registered by RegisterDialogClass and used by CreateWindowExW in
// ShowBatchRenameDialog.
constexpr wchar_t kClassName[] = L"ZAVGlimraRename";
constexpr wchar_t kTitle[] = L"Пакетное переименование";
constexpr int kClientWidth = 560;
constexpr int kClientHeight = 632;
constexpr int kLeft = 18;
constexpr int kInnerWidth = kClientWidth - 2 * kLeft;  // 524
constexpr int kFieldLeft = 130;
constexpr int kFieldWidth = kClientWidth - kLeft - kFieldLeft;  // 412
constexpr int kRowHeight = 24;
constexpr int kRowStep = 32;
// Every label gets the same id, so none of them can be told apart in WM_COMMAND.
constexpr int kLabelId = -1;  // the labels in front of the fields are never addressed

// The order must match ApplyRenameCase: the combo box's selection index is passed straight through
// as caseMode (0 unchanged, 1 lower, 2 upper, 3 each word capitalised).
constexpr const wchar_t* kCaseTexts[] = {L"Не менять", L"нижний регистр", L"ВЕРХНИЙ РЕГИСТР",
                                         L"Каждое Слово С Заглавной"};

// Everything the dialog works on, on the stack of ShowBatchRenameDialog.
struct RenameDialogState {
    std::vector<std::wstring> paths;
    std::vector<std::wstring> newNames;  // file names only, in the order of the paths
    // Filled only after a started rename, from the first of result.finalPaths.
    std::wstring firstName;              // after renaming: the first file's name on disk
    DialogFonts fonts;
    HBRUSH background = GetSysColorBrush(COLOR_BTNFACE);
    HWND hwnd = nullptr;
    // The control ShowBatchRenameDialog focuses after the window is built and centred.
    HWND focus = nullptr;
    HWND usePattern = nullptr;
    HWND pattern = nullptr;
    HWND start = nullptr;
    HWND find = nullptr;
    HWND replace = nullptr;
    HWND caseList = nullptr;
    HWND preview = nullptr;
    bool ready = false;  // the controls are built: their notifications recompute the preview
    // Set by Finish and by WM_DESTROY; RunModal returns once it is true.
    bool done = false;
    // Set only when the rename started; it becomes ShowBatchRenameDialog's return value.
    bool success = false;
};

// The id travels in the HMENU argument, as child windows expect. The font is set without a redraw
// because the control has not been painted yet.
HWND AddControl(HWND parent, const wchar_t* className, int id, const wchar_t* text, DWORD style, DWORD exStyle,
                int x, int y, int w, int h, HFONT font) {
    HWND control = CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                                   nullptr);
    if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

HWND AddLabel(HWND parent, const wchar_t* text, int y, HFONT font) {
    // A label runs from kLeft to 8 pixels short of the fields, so it is 130 − 18 − 8 = 104 pixels
    // wide.
    return AddControl(parent, L"STATIC", kLabelId, text, SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX, 0, kLeft, y,
                      kFieldLeft - kLeft - 8, kRowHeight, font);
}

HWND AddEdit(HWND parent, int id, const std::wstring& text, DWORD style, int y, int width, HFONT font) {
    return AddControl(parent, L"EDIT", id, text.c_str(), ES_AUTOHSCROLL | WS_TABSTOP | style, WS_EX_CLIENTEDGE,
                      kFieldLeft, y, width, kRowHeight, font);
}

void AddColumn(HWND list, int index, const wchar_t* title, int width) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = width;
    column.pszText = const_cast<wchar_t*>(title);
    column.iSubItem = index;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
}

// The buffer gets one more character for the terminating zero, and is then cut to the count
// GetWindowTextW reports. An empty or failing control gives an empty string.
std::wstring TextOf(HWND control) {
    const int length = GetWindowTextLengthW(control);
    if (length <= 0) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), length + 1)));
    return text;
}

// `y` walks down the window. AddSectionHeading returns the top of the row below its heading, and
// each row adds kRowStep, or a fixed step for the taller rows.
void BuildControls(RenameDialogState& s) {
    HWND hwnd = s.hwnd;
    const Settings& settings = GetSettings();
    HFONT normal = s.fonts.normalFont;

    int y = AddSectionHeading(hwnd, L"Шаблон имени", kLeft, 14, kInnerWidth, s.fonts.headingFont);
    s.usePattern = AddControl(hwnd, L"BUTTON", kRenameUsePatternId, L"Переименовать по шаблону",
                              BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 0, kLeft, y, kInnerWidth, 22, normal);
    PrepareDialogCheck(s.usePattern, normal);
    SendMessageW(s.usePattern, BM_SETCHECK, settings.RenameUsePattern ? BST_CHECKED : BST_UNCHECKED, 0);
    y += 26;
    AddControl(hwnd, L"STATIC", kRenameHintId,
               L"«#» — позиция номера (### даёт 001, 002…), «*» — исходное имя файла.", SS_LEFT | SS_NOPREFIX, 0,
               kLeft, y, kInnerWidth, 36, s.fonts.smallFont);
    y += 42;

    AddLabel(hwnd, L"Шаблон:", y, normal);
    s.pattern = AddEdit(hwnd, kRenamePatternId, settings.RenamePattern, 0, y, kFieldWidth, normal);
    y += kRowStep;
    AddLabel(hwnd, L"Начать с:", y, normal);
    // Saved values outside 0..kRenameStartMaximum are clamped before they reach the field and the
    // spin control.
    const int startAt = std::clamp(settings.RenameStartAt, 0, kRenameStartMaximum);
    s.start = AddEdit(hwnd, kRenameStartId, std::to_wstring(startAt), ES_NUMBER, y, 110, normal);
    // Six characters hold kRenameStartMaximum, 999999. ES_NUMBER keeps the field to digits.
    SendMessageW(s.start, EM_SETLIMITTEXT, 6, 0);
    // Created with zero size: UDS_ALIGNRIGHT places it beside its buddy once UDM_SETBUDDY attaches
    // it. UDS_SETBUDDYINT writes each position into the edit, which raises EN_CHANGE and so
    // recomputes the preview.
    HWND spin = AddControl(hwnd, UPDOWN_CLASSW, kRenameStartSpinId, L"",
                           UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0, 0, 0, 0, 0,
                           normal);
    if (spin) {
        SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(s.start), 0);
        SendMessageW(spin, UDM_SETRANGE32, 0, kRenameStartMaximum);
        SendMessageW(spin, UDM_SETPOS32, 0, startAt);
    }
    y += kRowStep + 6;

    y = AddSectionHeading(hwnd, L"Замена и регистр", kLeft, y, kInnerWidth, s.fonts.headingFont);
    AddLabel(hwnd, L"Найти:", y, normal);
    s.find = AddEdit(hwnd, kRenameFindId, settings.RenameFind, 0, y, kFieldWidth, normal);
    y += kRowStep;
    AddLabel(hwnd, L"Заменить на:", y, normal);
    s.replace = AddEdit(hwnd, kRenameReplaceId, settings.RenameReplace, 0, y, kFieldWidth, normal);
    y += kRowStep;
    AddLabel(hwnd, L"Регистр:", y, normal);
    s.caseList = AddControl(hwnd, WC_COMBOBOXW, kRenameCaseId, L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0,
                            kFieldLeft, y, 260, 200, normal);
    for (const wchar_t* text : kCaseTexts) {
        SendMessageW(s.caseList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    // A saved case outside 0..3 is clamped to a valid index of kCaseTexts.
    SendMessageW(s.caseList, CB_SETCURSEL, static_cast<WPARAM>(std::clamp(settings.RenameCase, 0, 3)), 0);
    y += kRowStep + 6;

    y = AddSectionHeading(hwnd, L"Предпросмотр", kLeft, y, kInnerWidth, s.fonts.headingFont);
    // The buttons start at 632 − 48 = 584, and the list fills the space from `y` down to 14 pixels
    // above them.
    const int buttonsTop = kClientHeight - 48;
    s.preview = AddControl(hwnd, WC_LISTVIEWW, kRenamePreviewId, L"",
                           LVS_REPORT | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_TABSTOP, WS_EX_CLIENTEDGE, kLeft, y,
                           kInnerWidth, buttonsTop - 14 - y, normal);
    if (s.preview) {
        const DWORD extended = LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER;
        SendMessageW(s.preview, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
        SetWindowTheme(s.preview, L"Explorer", nullptr);
        // Two equal columns share 508 pixels less a vertical scroll bar. With a 17-pixel bar each
        // column gets (508 − 17) / 2 = 245.
        const int columnWidth = (508 - GetSystemMetrics(SM_CXVSCROLL)) / 2;
        AddColumn(s.preview, 0, L"Было", columnWidth);
        AddColumn(s.preview, 1, L"Станет", columnWidth);
    }

    CreateDialogButton(hwnd, L"Переименовать", kClientWidth - kLeft - 108 - 8 - 140, buttonsTop, 140, 30,
                       kRenameApplyId, normal, true);
    CreateDialogButton(hwnd, L"Отмена", kClientWidth - kLeft - 108, buttonsTop, 108, 30, kRenameCancelId, normal,
                       false);
    // The pattern field is focused with all its text selected, so typing replaces the pattern.
    s.focus = s.pattern;
    SendMessageW(s.pattern, EM_SETSEL, 0, -1);
}

struct DialogValues {
    RenameOptions options;
    int typedStart = 0;  // as in the field, stored as such
};

// typedStart keeps the field's value as typed, which may be 0 and is what gets stored. The names
// always count from at least 1, so a field of "0" gives typedStart 0 and startAt 1.
DialogValues ReadValues(const RenameDialogState& s) {
    DialogValues values;
    values.options.usePattern = SendMessageW(s.usePattern, BM_GETCHECK, 0, 0) == BST_CHECKED;
    values.options.pattern = TextOf(s.pattern);
    values.options.find = TextOf(s.find);
    values.options.replace = TextOf(s.replace);
    const LRESULT selected = SendMessageW(s.caseList, CB_GETCURSEL, 0, 0);
    // With no selection (CB_ERR) the case is left unchanged (mode 0).
    values.options.caseMode = selected == CB_ERR ? 0 : static_cast<int>(selected);
    values.typedStart = ParseRenameStart(TextOf(s.start));
    values.options.startAt = std::max(values.typedStart, 1);
    return values;
}

// Redrawing is switched off while the list is emptied and refilled, then the list is repainted
// once. Rows are only made while both paths and newNames have an entry, and a row that fails to
// insert gets no second column.
void FillPreview(RenameDialogState& s) {
    HWND list = s.preview;
    if (!list) return;
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    SendMessageW(list, LVM_SETITEMCOUNT, s.paths.size(), 0);
    for (size_t i = 0; i < s.paths.size() && i < s.newNames.size(); ++i) {
        std::wstring oldName = FileNameOf(s.paths[i]);
        std::wstring newName = s.newNames[i];
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(i);
        item.pszText = oldName.data();
        const int row = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        if (row < 0) continue;
        item.iSubItem = 1;
        item.pszText = newName.data();
        SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

// Used both for the live preview and before renaming, so s.newNames always matches the current
// field contents.
DialogValues Recompute(RenameDialogState& s) {
    DialogValues values = ReadValues(s);
    s.newNames = ComputeNewNames(s.paths, values.options);
    FillPreview(s);
    return values;
}

void StoreValues(const DialogValues& values) {
    Settings& settings = GetSettings();
    settings.RenameUsePattern = values.options.usePattern;
    settings.RenamePattern = values.options.pattern;
    settings.RenameStartAt = values.typedStart;
    settings.RenameCase = values.options.caseMode;
    settings.RenameFind = values.options.find;
    settings.RenameReplace = values.options.replace;
    settings.Save();
}

// Destroying the window also sends WM_DESTROY, which sets `done` a second time. Either path ends
// RunModal.
void Finish(RenameDialogState& s) {
    s.done = true;
    DestroyWindow(s.hwnd);
}

void Refuse(RenameDialogState& s, const std::wstring& text, UINT icon) {
    MessageBoxW(s.hwnd, text.c_str(), kProgramName, MB_OK | icon);
}

// Recomputing first means the names checked and renamed are exactly those on screen, and the
// settings are saved even when the attempt is then refused. Duplicates are reported ahead of any
// invalid or already existing target. After a refusal the dialog stays open for corrections.
void OnRename(RenameDialogState& s) {
    StoreValues(Recompute(s));
    if (HasDuplicateTargets(s.paths, s.newNames)) {
        Refuse(s, kRenameDuplicatesText, MB_ICONWARNING);
        return;
    }
    const std::wstring problem = RenameTargetProblem(s.paths, s.newNames);
    if (!problem.empty()) {
        Refuse(s, problem, MB_ICONWARNING);
        return;
    }
    const RenameRunResult result = RenameInTwoPhases(s.paths, s.newNames);
    const std::wstring message = RenameRunMessage(result);
    // If the rename never started, the dialog stays open with an error. The fallback text is used
    // when RenameRunMessage has nothing to say.
    if (!result.started) {
        Refuse(s, message.empty() ? std::wstring(L"Не удалось переименовать файлы.") : message, MB_ICONERROR);
        return;
    }
    // A started rename with problems still counts as success: the warning is shown and the dialog
    // closes.
    if (!message.empty()) Refuse(s, message, MB_ICONWARNING);
    // The name the first file has now: its new one, or its old one when it could not take it.
    if (!result.finalPaths.empty()) s.firstName = FileNameOf(result.finalPaths.front());
    s.success = true;
    Finish(s);
}

// Change notifications are ignored until `ready` is set, so setting up the controls in
// BuildControls (texts, the spin position, the combo selection) does not recompute against a
// half-built window.
void OnCommand(RenameDialogState& s, int id, int code) {
    switch (id) {
        case kRenameApplyId:
            OnRename(s);
            return;
        case kRenameCancelId:
            Finish(s);
            return;
        case kRenameUsePatternId:
            if (code == BN_CLICKED && s.ready) Recompute(s);
            return;
        case kRenamePatternId:
        case kRenameStartId:
        case kRenameFindId:
        case kRenameReplaceId:
            if (code == EN_CHANGE && s.ready) Recompute(s);
            return;
        case kRenameCaseId:
            if (code == CBN_SELCHANGE && s.ready) Recompute(s);
            return;
        default:
            return;
    }
}

// Until DialogStateOf yields the state, messages go to the default procedure. HandleDialogBasics
// gets first go at every message and, when it handles one, its result is returned as is.
LRESULT CALLBACK RenameDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    RenameDialogState* s = DialogStateOf<RenameDialogState>(hwnd, message, lParam);
    if (!s) return DefWindowProcW(hwnd, message, wParam, lParam);
    LRESULT result = 0;
    if (HandleDialogBasics(*s, hwnd, message, wParam, lParam, kRenameHintId, &result)) return result;
    switch (message) {
        case WM_COMMAND:
            OnCommand(*s, LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_CLOSE:
            Finish(*s);
            return 0;
        // Covers a window destroyed by any route, so the modal loop cannot go on after the window
        // is gone.
        case WM_DESTROY:
            s->done = true;
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

// Reading stops at the first non-digit, and the value is capped as soon as it reaches the maximum,
// so it cannot overflow. For example "12a3" gives 12, "" gives 0 and "1234567" gives 999999 on its
// seventh digit.
int ParseRenameStart(const std::wstring& text) {
    int value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') break;
        value = value * 10 + (c - L'0');
        if (value >= kRenameStartMaximum) return kRenameStartMaximum;
    }
    return value;
}

bool ShowBatchRenameDialog(HWND owner, const std::vector<std::wstring>& paths, std::wstring* firstNewName) {
    if (paths.empty()) return false;
    // Registers the list-view and up-down classes that BuildControls creates.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    if (!RegisterDialogClass(kClassName, RenameDialogProc)) return false;

    RenameDialogState state;
    state.paths = paths;
    // The state's address is the creation parameter that DialogStateOf picks up. The 600×700 size
    // is only the starting size; CenterDialog is then given the intended client size.
    HWND hwnd = CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME, kClassName, kTitle,
                                WS_POPUPWINDOW | WS_CAPTION | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, 600, 700,
                                owner, nullptr, GetModuleHandleW(nullptr), &state);
    if (!hwnd) return false;
    BuildControls(state);
    // `ready` is set only after every control exists, and the explicit Recompute fills the first
    // preview.
    state.ready = true;
    Recompute(state);
    CenterDialog(hwnd, owner, kClientWidth, kClientHeight);
    SetFocus(state.focus);
    RunModal(hwnd, owner, state.done);
    // firstNewName is written only on success, so a cancelled dialog leaves the caller's string
    // untouched.
    if (state.success && firstNewName) *firstNewName = state.firstName;
    return state.success;
}
