/*
 * Holds the editor's menu bar and toolbar as constant tables and turns them into Win32 objects.
 * BuildMenuBar walks the menu table once, opening a new pop-up at each heading and appending the
 * commands and separators that follow it. ApplyMenuState walks the same table again to grey and
 * check items by id. IsCommandAvailable is the one availability rule for the menu and for callers,
 * and the not-yet-available list outranks the state. The remaining functions are stateless text
 * helpers: tooltip text, the accelerator list, the window title and the file argument of a command
 * line.
 */
#include "picture-editor/window/editor_commands.h"

#include <algorithm>

#include "common/app_identity.h"

namespace Editor {

namespace {

// A heading carries id 0 with popup true; a separator is the only kind of entry with neither popup
// nor an id, and both table walkers tell it apart by id == 0.
constexpr MenuEntry Popup(const wchar_t* text) { return {true, 0, text}; }
constexpr MenuEntry Item(int id, const wchar_t* text) { return {false, id, text}; }
constexpr MenuEntry Separator() { return {false, 0, nullptr}; }

// Order matters: each command belongs to the nearest heading above it. The tool items use the raw
// ids 200 to 210, kCmdToolFirst plus the tool index.
constexpr MenuEntry kMenu[] = {
    Popup(L"&Файл"),
    Item(kCmdOpen, L"&Открыть…\tCtrl+O"),
    Separator(),
    Item(kCmdSave, L"&Сохранить\tCtrl+S"),
    Item(kCmdSaveAs, L"Сохранить &как…"),
    Separator(),
    Item(kCmdPrint, L"&Печать…\tCtrl+P"),
    Separator(),
    Item(kCmdExit, L"В&ыход\tAlt+F4"),
    Popup(L"&Правка"),
    Item(kCmdUndo, L"&Отменить\tCtrl+Z"),
    Item(kCmdRedo, L"&Повторить\tCtrl+Y"),
    Separator(),
    Item(kCmdCopyImage, L"&Копировать изображение\tCtrl+C"),
    Separator(),
    Item(kCmdDeleteObject, L"&Удалить объект\tDel"),
    Popup(L"&Изображение"),
    Item(kCmdRotateLeft, L"Повернуть в&лево"),
    Item(kCmdRotateRight, L"Повернуть в&право"),
    Item(kCmdRotate180, L"Повернуть на &180°"),
    Item(kCmdRotateAngle, L"Повернуть на &угол…"),
    Separator(),
    Item(kCmdFlipHorizontal, L"Отразить по &горизонтали"),
    Item(kCmdFlipVertical, L"Отразить по &вертикали"),
    Separator(),
    Item(kCmdGrayscale, L"Градации &серого"),
    Item(kCmdAdjust, L"&Яркость, контраст, насыщенность…\tCtrl+B"),
    Separator(),
    Item(kCmdResize, L"&Размер изображения…\tCtrl+R"),
    Item(kCmdApplyCrop, L"Применить &обрезку\tEnter"),
    Separator(),
    Item(kCmdFrame, L"Р&амка"),
    Popup(L"И&нструменты"),
    Item(200, L"Выбор и перемещение"),
    Item(201, L"Обрезка"),
    Separator(),
    Item(202, L"Карандаш"),
    Item(203, L"Линия"),
    Item(204, L"Стрелка"),
    Item(205, L"Прямоугольник"),
    Item(206, L"Овал"),
    Item(207, L"Надпись"),
    Item(208, L"Выноска"),
    Separator(),
    Item(209, L"Размытие"),
    Item(210, L"Мозаика"),
    Popup(L"&Вид"),
    Item(kCmdFit, L"&Вписать в окно\tCtrl+0"),
    Item(kCmdActualSize, L"&Реальный размер\tCtrl+1"),
    Separator(),
    Item(kCmdEditorSettings, L"&Настройки редактора…"),
    Popup(L"&Справка"),
    Item(kCmdAbout, L"&О программе"),
};

// An empty entry has id 0 and is a separator. Some texts keep a key hint after a tab, which
// TooltipText cuts off before the text reaches a tooltip.
constexpr ToolbarEntry kToolbar[] = {
    {kCmdOpen, 0xE8E5, L"Открыть"},
    {kCmdSave, 0xE74E, L"Сохранить"},
    {kCmdSaveAs, 0xE792, L"Сохранить как…"},
    {},
    {kCmdUndo, 0xE7A7, L"Отменить"},
    {kCmdRedo, 0xE7A6, L"Повторить"},
    {},
    {kCmdRotateLeft, 0xE80C, L"Повернуть влево"},
    {kCmdRotateRight, 0xE80D, L"Повернуть вправо"},
    {kCmdRotate180, 0xE72C, L"Повернуть на 180°"},
    {kCmdFlipHorizontal, 0xE8AB, L"Отразить по горизонтали"},
    {kCmdFlipVertical, 0xE8CB, L"Отразить по вертикали"},
    {kCmdGrayscale, 0xE7A1, L"Градации серого"},
    {kCmdAdjust, 0xE706, L"Яркость, контраст, насыщенность…\tCtrl+B"},
    {kCmdResize, 0xE740, L"Размер изображения…\tCtrl+R"},
    {kCmdFrame, 0xE9A6, L"Рамка"},
    {},
    {200, 0xE8B0, L"Выбор и перемещение"},
    {201, 0xE7A8, L"Обрезка"},
    {202, 0xE70F, L"Карандаш"},
    {203, 0xE738, L"Линия"},
    {204, 0xE72A, L"Стрелка"},
    {205, 0xE739, L"Прямоугольник"},
    {206, 0xEA3A, L"Овал"},
    {207, 0xE8D2, L"Текст"},
    {208, 0xE90A, L"Выноска"},
    {209, 0xE890, L"Размытие"},
    {210, 0xE80A, L"Мозаика"},
};

// The range includes both ends, so 200 and 210 are tools; tool index 3 is id 203.
bool IsTool(int id) { return id >= kCmdToolFirst && id <= kCmdToolLast; }

}  // namespace

bool IsCommandNotYetAvailable(int id, CommandList notYetAvailable) {
    return std::find(notYetAvailable.begin(), notYetAvailable.end(), id) != notYetAvailable.end();
}

// The not-yet-available list is checked first, so a listed command stays off whatever the state
// says. Commands the switch does not name, such as Open, Exit, Fit and every tool, are otherwise
// always on.
bool IsCommandAvailable(int id, const CommandState& state, CommandList notYetAvailable) {
    if (IsCommandNotYetAvailable(id, notYetAvailable)) return false;
    switch (id) {
    case kCmdUndo: return state.canUndo;
    case kCmdRedo: return state.canRedo;
    case kCmdDeleteObject: return state.objectSelected;
    case kCmdApplyCrop: return state.cropActive;
    case kCmdSave: return state.dirty;
    case kCmdSaveAs:
    case kCmdCopyImage:
    case kCmdPrint: return state.hasImage;
    default: return true;
    }
}

std::span<const MenuEntry> MenuBarEntries() { return kMenu; }

std::span<const ToolbarEntry> ToolbarEntries() { return kToolbar; }

// Entries before the first heading would be dropped, since popup is still null. A failure to
// create or attach a pop-up destroys everything built so far; a failed item append is ignored and
// only leaves that item out.
HMENU BuildMenuBar() {
    HMENU bar = CreateMenu();
    if (!bar) return nullptr;
    HMENU popup = nullptr;
    for (const MenuEntry& entry : kMenu) {
        if (entry.popup) {
            popup = CreatePopupMenu();
            if (!popup || !AppendMenuW(bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), entry.text)) {
                if (popup) DestroyMenu(popup);
                DestroyMenu(bar);
                return nullptr;
            }
        } else if (popup) {
            if (entry.id == 0) {
                AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
            } else {
                AppendMenuW(popup, MF_STRING, entry.id, entry.text);
                // The radio-check style makes a checked tool show a dot rather than a tick; which
                // tool is checked is set later by ApplyMenuState.
                if (IsTool(entry.id)) {
                    MENUITEMINFOW info{sizeof(info)};
                    info.fMask = MIIM_FTYPE;
                    info.fType = MFT_STRING | MFT_RADIOCHECK;
                    SetMenuItemInfoW(popup, entry.id, FALSE, &info);
                }
            }
        }
    }
    return bar;
}

// MF_BYCOMMAND finds each id inside the pop-ups as well, so the bar handle is enough. Only the
// tool whose id equals kCmdToolFirst plus state.tool is checked: tool 3 checks id 203 and unchecks
// the other ten.
void ApplyMenuState(HMENU menuBar, const CommandState& state, CommandList notYetAvailable) {
    if (!menuBar) return;
    for (const MenuEntry& entry : kMenu) {
        if (entry.popup || entry.id == 0) continue;
        const bool enabled = IsCommandAvailable(entry.id, state, notYetAvailable);
        EnableMenuItem(menuBar, entry.id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
        if (IsTool(entry.id)) {
            CheckMenuItem(menuBar, entry.id,
                          MF_BYCOMMAND | (entry.id == kCmdToolFirst + state.tool ? MF_CHECKED : MF_UNCHECKED));
        }
    }
}

// "Save\tCtrl+S" becomes "Save"; text without a tab is returned whole, and null gives an empty
// string.
std::wstring TooltipText(const wchar_t* text) {
    std::wstring s = text ? text : L"";
    const size_t tab = s.find(L'\t');
    if (tab != std::wstring::npos) s.resize(tab);
    return s;
}

// Digits are listed for both the top row and the keypad, so Ctrl+0 on either fits the view. Delete
// carries no modifier flag and fires on a plain Del press.
std::vector<ACCEL> AcceleratorEntries() {
    const BYTE ctrl = FVIRTKEY | FCONTROL;
    return {
        {ctrl, 'O', kCmdOpen},           {ctrl, 'S', kCmdSave},        {ctrl, 'P', kCmdPrint},
        {ctrl, 'Z', kCmdUndo},           {ctrl, 'Y', kCmdRedo},        {ctrl, 'C', kCmdCopyImage},
        {ctrl, 'B', kCmdAdjust},         {ctrl, 'R', kCmdResize},      {ctrl, '0', kCmdFit},
        {ctrl, VK_NUMPAD0, kCmdFit},     {ctrl, '1', kCmdActualSize},  {ctrl, VK_NUMPAD1, kCmdActualSize},
        {FVIRTKEY, VK_DELETE, kCmdDeleteObject},
    };
}

// The name is whatever follows the last backslash or slash: "C:\pics\cat.png" with unsaved changes
// gives "cat.png *", then " — " and the program's name.
std::wstring EditorTitle(const std::wstring& path, bool dirty) {
    if (path.empty()) return kRetusaName;
    const size_t slash = path.find_last_of(L"\\/");
    std::wstring title = slash == std::wstring::npos ? path : path.substr(slash + 1);
    if (dirty) title += L" *";
    title += L" — ";
    title += kRetusaName;
    return title;
}

std::wstring CommandLineFile(const wchar_t* commandLine) {
    if (!commandLine) return {};
    const wchar_t* p = commandLine;
    // The program's own name, quoted or up to the first blank.
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"') ++p;
        // Steps past the closing quote only when there is one; an unterminated quoted program name
        // runs to the terminator and the result is empty.
        if (*p) ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t') ++p;
    }
    while (*p == L' ' || *p == L'\t') ++p;
    // A quoted argument stops at its closing quote, or at the end of the line when none follows:
    // for "C:\app.exe" "D:\a b.png" -x the result is D:\a b.png and the rest is ignored.
    if (*p == L'"') {
        ++p;
        const wchar_t* end = p;
        while (*end && *end != L'"') ++end;
        return std::wstring(p, end);
    }
    // An unquoted argument runs to the end of the line, blanks included, so app.exe D:\my pic.png
    // yields D:\my pic.png.
    std::wstring rest = p;
    while (!rest.empty() && (rest.back() == L' ' || rest.back() == L'\t')) rest.pop_back();
    return rest;
}

}  // namespace Editor
