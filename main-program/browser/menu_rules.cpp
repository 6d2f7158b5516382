/*
 * Decides which browser commands are enabled, checked or shown, using only a plain description of
 * the browser's state, and then turns those decisions into Win32 menus. The caller describes rows
 * with NoRow, FolderRow, ParentRow or FileRow and fills a MenuBarState or ContextMenuState.
 * ComputeMenuBarState walks MenuBarCommands in order, and ApplyMenuState writes the result into
 * the menu bar by command id. BuildContextMenuEntries produces an ordered entry list, which
 * CreateContextMenu turns into a pop-up menu. In both paths the not-yet-available list is applied
 * last, so it greys a command whatever the other rules decided.
 */
#include "main-program/browser/menu_rules.h"

#include "common/image_decoder.h"
#include "common/path_text.h"
#include "common/view_mode.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

// Folders, "..", and NoRow never count as files, so every kind test built on this is false for
// them even when the name matches.
bool IsFile(const MenuRow& row) { return row.exists && !row.isFolder && !row.isParent; }

// True only for a file whose extension equals one of the listed ones, ignoring case, so "A.GIF"
// matches ".gif"; an empty list matches nothing.
bool FileHasExtension(const MenuRow& row, std::initializer_list<std::wstring_view> extensions) {
    if (!IsFile(row)) return false;
    const std::wstring_view ext = FileExtension(row.name);
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](std::wstring_view e) { return EqualsNoCase(ext, e); });
}

// A row that is really there and is not "..": what copy, delete and the like can act on.
bool IsRealRow(const MenuRow& row) { return row.exists && !row.isParent; }

}  // namespace

// A linear search over a short span; an id listed twice changes nothing.
bool IsCommandNotYetAvailable(int id, CommandList notYetAvailable) {
    return std::find(notYetAvailable.begin(), notYetAvailable.end(), id) != notYetAvailable.end();
}

bool IsCommandAvailable(int id, CommandList notYetAvailable) { return !IsCommandNotYetAvailable(id, notYetAvailable); }

// Every field keeps its default, so exists is false and every Row* test and IsRealRow answer
// false.
MenuRow NoRow() { return MenuRow{}; }

MenuRow FolderRow(std::wstring name) {
    MenuRow row;
    row.exists = true;
    row.isFolder = true;
    row.name = std::move(name);
    return row;
}

// Built on FolderRow, so ".." counts as a folder for opening but is excluded by IsRealRow from
// copy, delete and the like.
MenuRow ParentRow() {
    MenuRow row = FolderRow(L"..");
    row.isParent = true;
    return row;
}

// isFolder stays false, so the row's kind comes only from its name.
MenuRow FileRow(std::wstring name) {
    MenuRow row;
    row.exists = true;
    row.name = std::move(name);
    return row;
}

bool RowIsPicture(const MenuRow& row) { return IsFile(row) && IsImageFile(row.name); }
bool RowIsVideo(const MenuRow& row) { return IsFile(row) && IsVideoFile(row.name); }
bool RowIsGif(const MenuRow& row) { return FileHasExtension(row, {L".gif"}); }
bool RowIsTorrent(const MenuRow& row) { return FileHasExtension(row, {L".torrent"}); }
// Three extensions count as a model; any one is enough.
bool RowIsModel(const MenuRow& row) { return FileHasExtension(row, {L".stl", L".step", L".stp"}); }

// Table breaks out of the switch to share the return after it, which also serves any value the
// switch does not list, so a view command is always returned.
int ViewModeCommand(int viewMode) {
    switch (ViewModeFromStored(viewMode)) {
    case ViewMode::List: return IDM_VIEW_LIST;
    case ViewMode::Thumbnails: return IDM_VIEW_THUMBNAILS;
    case ViewMode::Table: break;
    }
    return IDM_VIEW_TABLE;
}

// Returns -1 for any id that is not a view command, so callers can tell it apart from a stored
// mode.
int ViewModeFromCommand(int command) {
    switch (command) {
    case IDM_VIEW_TABLE: return StoredViewMode(ViewMode::Table);
    case IDM_VIEW_LIST: return StoredViewMode(ViewMode::List);
    case IDM_VIEW_THUMBNAILS: return StoredViewMode(ViewMode::Thumbnails);
    default: return -1;
    }
}

// The range is inclusive at both ends: IDM_DRIVE_FIRST gives 0, IDM_DRIVE_FIRST + 2 gives 2, and
// ids outside the range give -1.
int DriveIndexFromCommand(int command) {
    if (command < IDM_DRIVE_FIRST || command > IDM_DRIVE_LAST) return -1;
    return command - IDM_DRIVE_FIRST;
}

bool IsMenuOrAcceleratorCode(int notificationCode) { return notificationCode == 0 || notificationCode == 1; }

const std::vector<int>& MenuBarCommands() {
    // Built once on the first call and returned by reference. ComputeMenuBarState emits one state
    // per id in this order, and an id with no case there stays enabled and unchecked.
    static const std::vector<int> commands = {
        // Файл
        IDM_OPEN_FILE, IDM_OPEN_FOLDER, IDM_FULL_SCREEN, IDM_PRINT, IDM_NEW_FOLDER, IDM_ATTRIBUTES,
        IDM_PROPERTIES, IDM_EXIT,
        // Правка
        IDM_COPY, IDM_CUT, IDM_PASTE, IDM_DELETE, IDM_COPY_PATH, IDM_SELECT_ALL, IDM_EDIT_PICTURE,
        // Вид
        IDM_VIEW_TABLE, IDM_VIEW_LIST, IDM_VIEW_THUMBNAILS, IDM_BACK, IDM_FORWARD, IDM_UP,
        IDM_VIEWER_WINDOWED, IDM_SHOW_HIDDEN, IDM_REFRESH,
        // Сервис
        IDM_BATCH_RENAME, IDM_CONVERT, IDM_GIF_TO_MP4, IDM_SETTINGS, IDM_FILE_ASSOCIATIONS,
        IDM_CLEAR_THUMB_CACHE,
        // Справка
        IDM_CHECK_UPDATES};
    return commands;
}

std::vector<MenuItemState> ComputeMenuBarState(const MenuBarState& state, CommandList notYetAvailable) {
    // The caller passes the first selected row that is not ".."; a ".." slipping through is
    // treated as no row rather than as something that can be copied or deleted.
    const MenuRow& row = state.firstSelectedFile;
    const bool hasRow = IsRealRow(row);
    // Computed once so that exactly one of the three view items is checked.
    const int viewCommand = ViewModeCommand(state.viewMode);

    std::vector<MenuItemState> out;
    out.reserve(MenuBarCommands().size());
    for (int id : MenuBarCommands()) {
        // Defaults are enabled, unchecked and not radio; only the cases below change them.
        MenuItemState item;
        item.id = id;
        switch (id) {
        case IDM_VIEW_TABLE:
        case IDM_VIEW_LIST:
        case IDM_VIEW_THUMBNAILS:
            item.radio = true;
            item.checked = id == viewCommand;
            break;
        case IDM_SHOW_HIDDEN: item.checked = state.showHiddenFiles; break;
        case IDM_VIEWER_WINDOWED: item.checked = state.viewerWindowed; break;
        case IDM_COPY:
        // Copy and cut also work with no list row when the folder tree has the focus and a
        // selection.
        case IDM_CUT: item.enabled = hasRow || state.treeFocusedWithSelection; break;
        case IDM_PASTE: item.enabled = state.clipboardHasFiles; break;
        case IDM_DELETE:
        case IDM_COPY_PATH:
        case IDM_PROPERTIES:
        case IDM_ATTRIBUTES:
        case IDM_FULL_SCREEN: item.enabled = hasRow; break;
        case IDM_EDIT_PICTURE:
        // Needs a real picture file: a FolderRow named "x.png" fails IsFile and stays grey.
        case IDM_CONVERT: item.enabled = RowIsPicture(row); break;
        case IDM_GIF_TO_MP4: item.enabled = RowIsGif(row); break;
        default: break;
        }
        // Applied after the switch so the not-yet-available list overrides every rule above.
        if (!IsCommandAvailable(id, notYetAvailable)) item.enabled = false;
        out.push_back(item);
    }
    return out;
}

std::vector<ContextMenuEntry> BuildContextMenuEntries(const ContextMenuState& state,
                                                      CommandList notYetAvailable) {
    const MenuRow& row = state.focusedRow;
    // Unlike hasRealRow, this includes "..", so Enter on ".." offers to open it while copy, delete
    // and properties stay grey.
    const bool isFolder = row.exists && (row.isFolder || row.isParent);
    const bool isFile = IsFile(row);
    const bool isPicture = RowIsPicture(row);
    const bool hasRealRow = IsRealRow(row);

    std::vector<ContextMenuEntry> out;
    // The given condition is ANDed with availability. With the default list, a model file's entry
    // still appears, but greyed.
    auto item = [&](int id, const wchar_t* text, bool enabled) {
        ContextMenuEntry e;
        e.id = id;
        e.text = text;
        e.enabled = enabled && IsCommandAvailable(id, notYetAvailable);
        out.push_back(std::move(e));
    };
    // Separators keep id 0 and are disabled, as CreateContextMenu expects.
    auto separator = [&] {
        ContextMenuEntry e;
        e.separator = true;
        e.enabled = false;
        out.push_back(std::move(e));
    };

    // The same command id opens a folder or shows a picture full screen; only the text and the
    // enabling rule differ.
    if (isFolder)
        item(IDM_FULL_SCREEN, L"Открыть папку\tEnter", true);
    else
        item(IDM_FULL_SCREEN, L"Во весь экран\tEnter", isPicture);
    separator();
    // A video row gets the video editor instead of picture editing, never both.
    if (RowIsVideo(row))
        item(IDM_EDIT_VIDEO, L"Редактировать видео…", true);
    else
        item(IDM_EDIT_PICTURE, L"Редактировать…\tCtrl+E", isPicture);
    item(IDM_CONVERT, L"Конвертировать…\tCtrl+K", isPicture);
    // The extension sets do not overlap, so at most one of these three type-specific entries is
    // added.
    if (isFile) {
        if (RowIsGif(row)) item(IDM_GIF_TO_MP4, L"Сохранить как MP4…", true);
        if (RowIsTorrent(row)) item(IDM_TORRENT_CONTENTS, L"Содержимое торрента…", true);
        if (RowIsModel(row)) item(IDM_OPEN_MODEL, L"Открыть модель в окне…", true);
    }
    // Enabled for any file, never for a folder or "..".
    item(IDM_BATCH_RENAME, L"Пакетное переименование\tF2", isFile);
    separator();
    item(IDM_COPY, L"Копировать\tCtrl+C", hasRealRow);
    item(IDM_CUT, L"Вырезать\tCtrl+X", hasRealRow);
    item(IDM_PASTE, L"Вставить\tCtrl+V", state.clipboardHasFiles);
    separator();
    item(IDM_DELETE, L"Удалить в корзину\tDel", hasRealRow);
    item(IDM_COPY_PATH, L"Копировать путь\tCtrl+Shift+C", hasRealRow);
    separator();
    // Depends on the current folder, not on the focused row.
    item(IDM_NEW_FOLDER, L"Создать папку\tCtrl+Shift+N", state.hasCurrentFolder);
    separator();
    item(IDM_ATTRIBUTES, L"Атрибуты файла…\tCtrl+T", hasRealRow);
    item(IDM_PROPERTIES, L"Свойства\tAlt+Enter", hasRealRow);
    return out;
}

ScopedMenu CreateContextMenu(const std::vector<ContextMenuEntry>& entries) {
    ScopedMenu menu(CreatePopupMenu());
    // A failed CreatePopupMenu is returned as it is, so the caller sees the same empty result as
    // below.
    if (!menu) return menu;
    for (const ContextMenuEntry& e : entries) {
        const BOOL ok = e.separator
                            ? AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr)
                            : AppendMenuW(menu.get(), MF_STRING | (e.enabled ? MF_ENABLED : MF_GRAYED),
                                          static_cast<UINT_PTR>(e.id), e.text.c_str());
        // Any failed append returns an empty ScopedMenu, so the caller never gets a partly filled
        // menu.
        if (!ok) return ScopedMenu();
    }
    return menu;
}

void ApplyMenuState(HMENU menuBar, const std::vector<MenuItemState>& states) {
    // A null menu bar is ignored, so this can run before the bar exists.
    if (!menuBar) return;
    for (const MenuItemState& s : states) {
        const UINT id = static_cast<UINT>(s.id);
        // Enabled and greyed are set even for items whose info cannot be read below.
        EnableMenuItem(menuBar, id, MF_BYCOMMAND | (s.enabled ? MF_ENABLED : MF_GRAYED));
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_STATE;
        // FALSE means the id is a command id, not a position; an item that is not found keeps its
        // type and check marks.
        if (!GetMenuItemInfoW(menuBar, id, FALSE, &info)) continue;
        // Only the radio bit and the check bit are toggled, so the item's other type and state
        // bits are kept.
        info.fType = s.radio ? (info.fType | MFT_RADIOCHECK) : (info.fType & ~static_cast<UINT>(MFT_RADIOCHECK));
        info.fState = s.checked ? (info.fState | MFS_CHECKED) : (info.fState & ~static_cast<UINT>(MFS_CHECKED));
        SetMenuItemInfoW(menuBar, id, FALSE, &info);
    }
}
