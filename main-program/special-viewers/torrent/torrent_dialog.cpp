/*
 * Shows a parsed torrent in a modal window. ShowTorrentDialog reads the file into a
 * TorrentDialogState on its own stack and passes that state's address when creating the window. It
 * then builds the controls, centres the window and runs RunModal until state.done is set.
 * TorrentDialogProc gets the state back through DialogStateOf and turns every close command into
 * Finish, which sets done and destroys the window. The texts come from TorrentSizeLine,
 * TorrentSummaryText and FormatSize, and the copy button builds the magnet link from the same
 * TorrentInfo.
 */
#include "main-program/special-viewers/torrent/torrent_dialog.h"

#include <commctrl.h>
#include <uxtheme.h>

#include "common/app_identity.h"
#include "common/clipboard.h"
#include "common/dialogs.h"
#include "main-program/special-viewers/torrent/torrent_info.h"

namespace {

constexpr wchar_t kClassName[] = L"ZAVTorrentDialog";
constexpr int kClientWidth = 760;
constexpr int kClientHeight = 560;

// Everything the dialog works on, on the stack of ShowTorrentDialog.
struct TorrentDialogState {
    TorrentInfo info;
    DialogFonts fonts;
    HBRUSH background = GetSysColorBrush(COLOR_BTNFACE);
    HWND hwnd = nullptr;
    // The control that gets focus once the window is built, which is the file list.
    HWND focus = nullptr;
    // Set by Finish and by WM_DESTROY; RunModal is passed this flag and runs until it is set.
    bool done = false;
};

HWND AddControl(HWND parent, const wchar_t* className, int id, const wchar_t* text, DWORD style, DWORD exStyle,
                int x, int y, int w, int h, HFONT font) {
    // A child window takes its control id in the HMENU argument.
    HWND control = CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                                   nullptr);
    // FALSE means no redraw now, since the control is still being created.
    if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

void AddColumn(HWND list, int index, const wchar_t* title, int width, int format) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    column.fmt = format;
    column.cx = width;
    column.pszText = const_cast<wchar_t*>(title);
    column.iSubItem = index;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
}

void FillFileList(HWND list, const TorrentInfo& info) {
    // Redrawing stays off while the rows are added, and LVM_SETITEMCOUNT reserves room for all of
    // them up front.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LVM_SETITEMCOUNT, info.files.size(), 0);
    for (size_t i = 0; i < info.files.size(); ++i) {
        // Copied because LVITEMW takes a non-const wchar_t*.
        std::wstring path = info.files[i].path;
        std::wstring size = FormatSize(info.files[i].length);
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(i);
        item.pszText = path.data();
        const int row = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        // A row the list refused gets no size column.
        if (row < 0) continue;
        item.iItem = row;
        item.iSubItem = 1;
        item.pszText = size.data();
        // The size goes into sub-item 1, the right-aligned "Размер" column, of the row index the
        // insert actually returned.
        SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
}

void BuildControls(TorrentDialogState& s) {
    HWND hwnd = s.hwnd;
    HFONT normal = s.fonts.normalFont;
    // SS_NOPREFIX shows an '&' in a torrent name as itself, and SS_ENDELLIPSIS cuts a long name
    // with an ellipsis.
    AddControl(hwnd, L"STATIC", kTorrentNameId, s.info.name.c_str(), SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, 0, 18,
               18, 724, 24, s.fonts.headingFont);
    AddControl(hwnd, L"STATIC", kTorrentSizeId, TorrentSizeLine(s.info).c_str(), SS_LEFT | SS_NOPREFIX, 0, 18, 48,
               724, 20, normal);
    // A read-only multi-line edit control; TorrentSummaryText joins its lines with "\r\n", the
    // break such a control needs.
    AddControl(hwnd, L"EDIT", kTorrentSummaryId, TorrentSummaryText(s.info).c_str(),
               ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 18, 74, 724,
               132, normal);
    const int listTop = AddSectionHeading(hwnd, L"Файлы раздачи", 18, 224, 724, s.fonts.headingFont);
    // The height makes the list end at y 494, above the buttons at y 512.
    HWND list = AddControl(hwnd, WC_LISTVIEWW, kTorrentFilesId, L"",
                           LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP, WS_EX_CLIENTEDGE, 18, listTop,
                           724, 494 - listTop, normal);
    if (list) {
        SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER,
                     LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
        SetWindowTheme(list, L"Explorer", nullptr);
        AddColumn(list, 0, L"Файл", 584, LVCFMT_LEFT);
        AddColumn(list, 1, L"Размер", 120, LVCFMT_RIGHT);
        FillFileList(list, s.info);
    }
    CreateDialogButton(hwnd, L"Копировать magnet-ссылку", 18, 512, 190, 30, kTorrentCopyMagnetId, normal, false);
    CreateDialogButton(hwnd, L"Закрыть", 632, 512, 110, 30, kTorrentCloseId, normal, true);
    s.focus = list;
}

void Finish(TorrentDialogState& s) {
    s.done = true;
    DestroyWindow(s.hwnd);
}

void CopyMagnetLink(TorrentDialogState& s) {
    const std::wstring link = BuildMagnetLink(s.info);
    if (link.empty()) {
        MessageBeep(MB_ICONWARNING);
        return;
    }
    SetClipboardText(s.hwnd, link);  // a busy clipboard: nothing happens
}

LRESULT CALLBACK TorrentDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    TorrentDialogState* s = DialogStateOf<TorrentDialogState>(hwnd, message, lParam);
    // When DialogStateOf gives no state, the message goes straight to the default procedure.
    if (!s) return DefWindowProcW(hwnd, message, wParam, lParam);
    LRESULT result = 0;
    if (HandleDialogBasics(*s, hwnd, message, wParam, lParam, kTorrentSizeId, &result)) return result;
    switch (message) {
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                case IDCANCEL:
                case kTorrentCloseId:
                    Finish(*s);
                    return 0;
                case kTorrentCopyMagnetId:
                    CopyMagnetLink(*s);
                    return 0;
                default:
                    // Other commands, such as notifications from the edit control or the list, are
                    // swallowed.
                    return 0;
            }
        case WM_CLOSE:
            Finish(*s);
            return 0;
        case WM_DESTROY:
            // Covers a destruction not started by Finish, so the modal loop still ends.
            s->done = true;
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

bool ShowTorrentDialog(HWND owner, const std::wstring& path) {
    TorrentDialogState state;
    if (!ReadTorrentFile(path, state.info)) {
        MessageBoxW(owner, L"Не удалось прочитать торрент-файл: он повреждён или это не торрент.", kProgramName,
                    MB_OK | MB_ICONWARNING);
        return false;
    }
    // ParseTorrentBytes can succeed with files but no name, so the heading falls back to the
    // file's own name.
    if (state.info.name.empty()) state.info.name = TorrentFileNameOf(path);
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES};
    // Must run before a control of the list view class is created.
    InitCommonControlsEx(&controls);
    if (!RegisterDialogClass(kClassName, TorrentDialogProc)) return false;

    // The window is created with zero size; CenterDialog is given the client size afterwards.
    HWND hwnd = CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME, kClassName, L"Содержимое торрента",
                                WS_POPUPWINDOW | WS_CAPTION | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                                owner, nullptr, GetModuleHandleW(nullptr), &state);
    // A failed registration or window creation returns false without a message box.
    if (!hwnd) return false;
    BuildControls(state);
    CenterDialog(hwnd, owner, kClientWidth, kClientHeight);
    SetFocus(state.focus);
    RunModal(hwnd, owner, state.done);
    return true;
}
