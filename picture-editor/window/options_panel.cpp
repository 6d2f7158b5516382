/*
 * Builds the options row's controls once, keeps each one's label, control and value label in
 * items_, and turns their notifications back into option changes. Create appends the items in a
 * fixed order, and that order is both the search order of Find and the left-to-right order of
 * Layout. Update fills the controls from an object's values and shows only the ones VisibleOptions
 * picks. It then calls Layout with the row position and height stored by the previous Layout call,
 * so hidden items give up their space. ChangeFromCommand and ChangeFromScroll only read the
 * controls and leave the document to the caller.
 */
#include "picture-editor/window/options_panel.h"

#include <commctrl.h>

#include <cmath>
#include <string>

namespace Editor {

namespace {

// Every control starts at the origin with a 10x10 size; its real place and size come only from
// Layout. The id travels in the HMENU argument as the child id, and a null result is what Create
// later reports as failure.
HWND MakeControl(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id, HFONT font) {
    HWND h = CreateWindowExW(0, cls, text, WS_CHILD | style, 0, 0, 10, 10, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (h) SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return h;
}

HWND MakeLabel(HWND parent, const wchar_t* text, HFONT font) {
    // Label windows get the child id -1; the Item that holds a label still carries its control's
    // id.
    return MakeControl(parent, L"STATIC", text, SS_CENTERIMAGE | SS_LEFT, -1, font);
}

}  // namespace

bool OptionsPanel::Create(HWND parent, HFONT font) {
    parent_ = parent;
    // A button item has no label and no value label, so Layout gives it only its own width.
    auto button = [&](int id, const wchar_t* text, DWORD style, int width) {
        Item item;
        item.id = id;
        item.control = MakeControl(parent, L"BUTTON", text, WS_TABSTOP | style, id, font);
        item.controlWidth = width;
        items_.push_back(item);
    };
    // Entries are added in order, so a combo index equals the position in entries; Update and
    // ChangeFromCommand rely on this (thickness index i is kThicknessValues[i]).
    auto list = [&](int id, const wchar_t* label, const std::vector<std::wstring>& entries, int labelWidth,
                    int width) {
        Item item;
        item.id = id;
        item.label = MakeLabel(parent, label, font);
        item.labelWidth = labelWidth;
        item.control = MakeControl(parent, WC_COMBOBOXW, L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, id, font);
        item.controlWidth = width;
        for (const std::wstring& e : entries) {
            SendMessageW(item.control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.c_str()));
        }
        items_.push_back(item);
    };
    // Every trackbar gets a fixed width of 140 and a 56-wide value label. Having a value label is
    // what ChangeFromScroll uses to tell trackbars from the other items.
    auto track = [&](int id, const wchar_t* label, int labelWidth, Range range, const wchar_t* value) {
        Item item;
        item.id = id;
        item.label = MakeLabel(parent, label, font);
        item.labelWidth = labelWidth;
        item.control = MakeControl(parent, TRACKBAR_CLASSW, L"", WS_TABSTOP | TBS_HORZ | TBS_NOTICKS, id, font);
        item.controlWidth = 140;
        SendMessageW(item.control, TBM_SETRANGEMIN, FALSE, range.min);
        SendMessageW(item.control, TBM_SETRANGEMAX, TRUE, range.max);
        item.value = MakeLabel(parent, value, font);
        item.valueWidth = 56;
        items_.push_back(item);
    };

    // The order of these calls sets the order of the controls on screen.
    button(kOptColour, L"Цвет", BS_PUSHBUTTON, 64);
    std::vector<std::wstring> thicknesses;
    for (int v : kThicknessValues) thicknesses.push_back(std::to_wstring(v));
    list(kOptThickness, L"Толщина:", thicknesses, 70, 70);
    button(kOptFilled, L"Заливать фигуры", BS_AUTOCHECKBOX, 150);
    button(kOptFill, L"Заливка", BS_PUSHBUTTON, 80);
    // This starting scale lasts only until Update rescales the trackbar for a blur or mosaic
    // object.
    track(kOptStrength, L"Сила:", 50, {2, 60}, L"12");
    track(kOptFeather, L"Мягкий край:", 100, kFeatherRange, L"0 px");
    button(kOptEllipseArea, L"Овальная область", BS_AUTOCHECKBOX, 150);
    button(kOptTextBox, L"Рамка у текста", BS_AUTOCHECKBOX, 130);
    list(kOptAlignH, L"По гориз.:", {L"Слева", L"По центру", L"Справа"}, 76, 110);
    list(kOptAlignV, L"По верт.:", {L"Сверху", L"По центру", L"Снизу"}, 70, 110);
    track(kOptMargin, L"Отступ:", 60, {0, 200}, L"20 px");
    track(kOptOpacity, L"Прозрачность:", 110, kOpacityRange, L"0%");
    // Only the controls are checked; a missing label or value label does not fail Create. Controls
    // made before a failure stay in items_.
    for (const Item& item : items_) {
        if (!item.control) return false;
    }
    return true;
}

// Ids are unique in Create, so the first match is the only one.
OptionsPanel::Item* OptionsPanel::Find(int id) {
    for (Item& item : items_) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

const OptionsPanel::Item* OptionsPanel::Find(int id) const {
    for (const Item& item : items_) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

HWND OptionsPanel::Control(int id) const {
    const Item* item = Find(id);
    return item ? item->control : nullptr;
}

// An unknown id is ignored. The minimum is set without a redraw and the maximum with one, so the
// trackbar repaints once.
void OptionsPanel::SetTrackbar(int id, Range range, int position, const std::wstring& label) {
    Item* item = Find(id);
    if (!item) return;
    SendMessageW(item->control, TBM_SETRANGEMIN, FALSE, range.min);
    SendMessageW(item->control, TBM_SETRANGEMAX, TRUE, range.max);
    SendMessageW(item->control, TBM_SETPOS, TRUE, position);
    SetWindowTextW(item->value, label.c_str());
}

void OptionsPanel::Update(int type, const Object& values, int tool, uint32_t imageW, uint32_t imageH) {
    const OptionsVisibility visible = VisibleOptions(type, values.filled, tool);
    if (Item* item = Find(kOptThickness)) {
        SendMessageW(item->control, CB_SETCURSEL, ThicknessIndex(values.thickness), 0);
    }
    auto check = [&](int id, bool on) {
        if (Item* item = Find(id)) SendMessageW(item->control, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    };
    check(kOptFilled, values.filled);
    check(kOptEllipseArea, values.ellipseArea);
    check(kOptTextBox, values.textBox);
    if (Item* item = Find(kOptAlignH)) SendMessageW(item->control, CB_SETCURSEL, values.alignH, 0);
    if (Item* item = Find(kOptAlignV)) SendMessageW(item->control, CB_SETCURSEL, values.alignV, 0);
    // For other types the strength trackbar keeps whatever scale and position it last had.
    if (type == kBlur || type == kMosaic) {
        SetTrackbar(kOptStrength, StrengthRange(type), StrengthPosition(type, values.intensity),
                    StrengthLabel(values.intensity));
    }
    // lround rounds halves away from zero, so a feather of 2.5 shows as 3.
    const int feather = static_cast<int>(std::lround(values.feather));
    SetTrackbar(kOptFeather, kFeatherRange, feather, PixelLabel(feather));
    if (type == kFrame) {
        const int margin = static_cast<int>(std::lround(values.margin));
        SetTrackbar(kOptMargin, MarginRange(imageW, imageH, values.thickness), margin, PixelLabel(margin));
        // The trackbar shows transparency, not opacity: an alpha of 0.75 gives (1 - 0.75) * 100 =
        // 25.
        const int opacity = static_cast<int>(std::lround((1.0f - values.colour.a) * 100.0f));
        SetTrackbar(kOptOpacity, kOpacityRange, opacity, PercentLabel(opacity));
    }
    for (Item& item : items_) {
        // SW_SHOWNA shows a control without activating it, so refreshing the row does not move
        // keyboard focus.
        const int show = visible.IsVisible(item.id) ? SW_SHOWNA : SW_HIDE;
        // Buttons have no label or value label; their null handles are skipped here.
        for (HWND h : {item.label, item.control, item.value}) {
            if (h) ShowWindow(h, show);
        }
    }
    // Runs after the visibility changes above, because Layout skips hidden controls.
    Layout(rowY_, height_);
}

void OptionsPanel::Layout(int y, int height) {
    rowY_ = y;
    height_ = height;
    int x = 8;
    const int controlHeight = 26;
    // Centres the 26-pixel controls in the row: with the default height of 34, top is y + 4.
    const int top = y + (height - controlHeight) / 2;
    for (Item& item : items_) {
        if (!item.control || !IsWindowVisible(item.control)) continue;
        if (item.label) {
            MoveWindow(item.label, x, top, item.labelWidth, controlHeight, TRUE);
            x += item.labelWidth + 2;
        }
        const bool combo = item.id == kOptThickness || item.id == kOptAlignH || item.id == kOptAlignV;
        // A combo box's window height includes its drop-down list, so 300 gives the list room.
        // Example: the colour button at x = 8 moves x to 8 + 64 + 4 + 10 = 86.
        MoveWindow(item.control, x, top, item.controlWidth, combo ? 300 : controlHeight, TRUE);
        x += item.controlWidth + 4;
        if (item.value) {
            MoveWindow(item.value, x, top, item.valueWidth, controlHeight, TRUE);
            x += item.valueWidth;
        }
        x += 10;
    }
    // Repaints the parent so the gaps left by moved or hidden controls are redrawn.
    if (parent_) InvalidateRect(parent_, nullptr, TRUE);
}

bool OptionsPanel::ChangeFromCommand(WPARAM wParam, LPARAM lParam, OptionChange& change) const {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    const Item* item = Find(id);
    // lParam must be the item's own handle, so menu or accelerator commands that use the same id
    // are not taken for control changes.
    if (!item || reinterpret_cast<HWND>(lParam) != item->control) return false;
    change = {};
    change.control = id;
    switch (id) {
    case kOptThickness:
    case kOptAlignH:
    case kOptAlignV: {
        // Drop-down, focus and similar combo notifications are ignored; only a new selection
        // counts.
        if (code != CBN_SELCHANGE) return false;
        const LRESULT index = SendMessageW(item->control, CB_GETCURSEL, 0, 0);
        // CB_GETCURSEL gives a negative value (CB_ERR) when nothing is selected.
        if (index < 0) return false;
        change.value = static_cast<int>(index);
        return true;
    }
    case kOptFilled:
    case kOptEllipseArea:
    case kOptTextBox:
        if (code != BN_CLICKED) return false;
        change.value = SendMessageW(item->control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
        return true;
    // The colour and fill push buttons land here, so the window can answer them itself.
    default:
        return false;
    }
}

// Matches the sender by handle, and only items with a value label, which are the trackbars.
bool OptionsPanel::ChangeFromScroll(WPARAM wParam, LPARAM lParam, OptionChange& change) const {
    const HWND sender = reinterpret_cast<HWND>(lParam);
    for (const Item& item : items_) {
        if (item.control != sender || !item.value) continue;
        change = {};
        change.control = item.id;
        change.value = static_cast<int>(SendMessageW(item.control, TBM_GETPOS, 0, 0));
        // Dragging the thumb gives Track, and releasing it or TB_ENDTRACK gives End. Clicks and
        // keys give Single, and TB_ENDTRACK follows them.
        switch (LOWORD(wParam)) {
        case TB_THUMBTRACK: change.phase = TrackPhase::Track; break;
        case TB_ENDTRACK:
        case TB_THUMBPOSITION: change.phase = TrackPhase::End; break;
        default: change.phase = TrackPhase::Single; break;
        }
        return true;
    }
    return false;
}

}  // namespace Editor
