/*
 * Lists the computer's drive roots as flat toolbar buttons and turns a click into a call of the
 * stored callback with that root. Create makes the toolbar, sets its look and fills it through
 * Rebuild. Rebuild empties the buttons, icons and drives_ and lists them again, so button i always
 * carries command IDM_DRIVE_FIRST + i and drives_[i]. OnControlCommand maps a command back through
 * DriveIndexFromCommand to that root.
 */
#include "main-program/browser/drive_bar.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <uxtheme.h>

#include <utility>

#include "common/dpi.h"
#include "main-program/browser/browser_commands.h"
#include "main-program/browser/menu_rules.h"

bool DriveBar::Create(HWND parent, int id, std::function<void(const std::wstring&)> onDrive) {
    onDrive_ = std::move(onDrive);
    bar_ = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"",
                           WS_CHILD | TBSTYLE_FLAT | TBSTYLE_LIST | CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN, 0,
                           0, 100, 30, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
    if (!bar_) return false;
    JoinHost(parent);
    SendMessageW(bar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(bar_, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_MIXEDBUTTONS);
    SendMessageW(bar_, TB_SETPADDING, 0, MAKELPARAM(10, 6));
    SendMessageW(bar_, TB_SETINDENT, 8, 0);
    SetWindowTheme(bar_, L"Explorer", nullptr);
    Rebuild();
    return true;
}

void DriveBar::Rebuild() {
    while (SendMessageW(bar_, TB_BUTTONCOUNT, 0, 0) > 0) SendMessageW(bar_, TB_DELETEBUTTON, 0, 0);
    drives_.clear();
    int size = ScaleForDpi(16, WindowDpi(GetParent(bar_)));
    images_.reset(ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 4, 4));
    SendMessageW(bar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_.get()));

    wchar_t buffer[512] = {};
    // 511 leaves room for the list's final null; on failure n is 0 and the loop below adds
    // nothing.
    DWORD n = GetLogicalDriveStringsW(511, buffer);
    std::vector<TBBUTTON> buttons;
    std::vector<std::wstring> labels;
    // At most 64 drives are kept, and only removable, fixed, network and RAM drives.
    for (const wchar_t* p = buffer; n && *p && drives_.size() < 64; p += wcslen(p) + 1) {
        UINT type = GetDriveTypeW(p);
        if (type != DRIVE_REMOVABLE && type != DRIVE_FIXED && type != DRIVE_REMOTE && type != DRIVE_RAMDISK) continue;
        drives_.push_back(p);
    }
    labels.reserve(drives_.size());
    for (size_t i = 0; i < drives_.size(); ++i) {
        SHFILEINFOW info{};
        int image = -1;
        if (SHGetFileInfoW(drives_[i].c_str(), 0, &info, sizeof(info), SHGFI_ICON | SHGFI_SMALLICON) && info.hIcon) {
            // ImageList_AddIcon copies the icon; a failed add gives -1, which becomes I_IMAGENONE
            // below.
            image = ImageList_AddIcon(images_.get(), ScopedIcon(info.hIcon).get());
        }
        std::wstring label = drives_[i];
        // "C:\" shows as "C:".
        if (!label.empty() && label.back() == L'\\') label.pop_back();
        labels.push_back(label);
        TBBUTTON tb{};
        tb.iBitmap = image >= 0 ? image : I_IMAGENONE;
        tb.idCommand = IDM_DRIVE_FIRST + static_cast<int>(i);
        tb.fsState = TBSTATE_ENABLED;
        tb.fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE | BTNS_SHOWTEXT;
        buttons.push_back(tb);
    }
    // The string pointers are taken only once labels is complete, and labels outlives the
    // TB_ADDBUTTONSW call that reads them.
    for (size_t i = 0; i < buttons.size(); ++i) buttons[i].iString = reinterpret_cast<INT_PTR>(labels[i].c_str());
    SendMessageW(bar_, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
    ShowWindow(bar_, drives_.empty() ? SW_HIDE : SW_SHOW);
}

// The high word of TB_GETBUTTONSIZE is the button height.
int DriveBar::ButtonHeight() const { return HIWORD(SendMessageW(bar_, TB_GETBUTTONSIZE, 0, 0)); }

bool DriveBar::OnControlCommand(int id, int /*code*/, HWND /*control*/, LRESULT& result) {
    int drive = DriveIndexFromCommand(id);
    // A command outside the drive range is left for other handlers.
    if (drive < 0) return false;
    result = 0;
    // An index past drives_ is taken as handled but does nothing.
    if (drive < static_cast<int>(drives_.size()) && onDrive_) onDrive_(drives_[drive]);
    return true;
}
