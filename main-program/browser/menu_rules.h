#pragma once
// Which browser commands are available, and the list's context menu, decided from a plain
// description of the browser's state. The window only gathers that description and applies the
// result, so every rule here runs in tests without a window.
#include "common/handles.h"
#include "main-program/browser/browser_commands.h"

#include <windows.h>

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Commands whose tools are not in the program yet: they stay in the menus so the layout is final,
// but greyed, and the browser ignores them when they arrive by accelerator. Each tool that lands
// takes its id out of this one list.
inline constexpr std::array kCommandsNotYetAvailable{IDM_PRINT, IDM_SETTINGS, IDM_FILE_ASSOCIATIONS, IDM_CHECK_UPDATES,
                                                     IDM_OPEN_MODEL};

// The rules below take the list as a parameter so tests can check the final rules of every command
// (with an empty list) as well as today's greying (with the default).
using CommandList = std::span<const int>;

bool IsCommandNotYetAvailable(int id, CommandList notYetAvailable = kCommandsNotYetAvailable);

// True when a command with this id can be carried out now; the command
// handler asks this first, because an accelerator fires without the menu having been opened.
bool IsCommandAvailable(int id, CommandList notYetAvailable = kCommandsNotYetAvailable);

// One row of the file list as the rules see it. Kinds come from the name's extension with the
// same tables the list uses, so the menus always agree with the list's own idea of a row.
struct MenuRow {
    bool exists = false;  // false: no row (empty list, nothing focused or selected)
    bool isFolder = false;
    bool isParent = false;  // the ".." row; also a folder
    std::wstring name;
};

MenuRow NoRow();
MenuRow FolderRow(std::wstring name);
MenuRow ParentRow();
MenuRow FileRow(std::wstring name);

bool RowIsPicture(const MenuRow& row);
bool RowIsVideo(const MenuRow& row);  // the 14 video extensions the video editor opens
bool RowIsGif(const MenuRow& row);
bool RowIsTorrent(const MenuRow& row);
bool RowIsModel(const MenuRow& row);

// View modes of the list as stored in the settings, and their commands.
int ViewModeCommand(int viewMode);    // 0 -> 120, 1 -> 122, 2 -> 121; other values as 0
int ViewModeFromCommand(int command);  // 120 -> 0, 122 -> 1, 121 -> 2; -1 for other ids

// Drive bar commands: the index of the drive root, or -1 when the id is not a drive command.
int DriveIndexFromCommand(int command);

// WM_COMMAND codes that mean "run this command": a menu (0) or an accelerator (1).
bool IsMenuOrAcceleratorCode(int notificationCode);

// What the menu bar depends on.
struct MenuBarState {
    int viewMode = 0;
    bool showHiddenFiles = false;
    bool viewerWindowed = false;
    MenuRow firstSelectedFile;      // the first selected row that is not ".."
    std::size_t selectedCount = 0;  // selected rows, ".." included
    bool treeFocusedWithSelection = false;
    bool clipboardHasFiles = false;
};

struct MenuItemState {
    int id = 0;
    bool enabled = true;
    bool checked = false;
    bool radio = false;  // drawn with a bullet instead of a tick (the view modes)
};

// Every command of the menu bar with its state, in menu order.
std::vector<MenuItemState> ComputeMenuBarState(const MenuBarState& state,
                                               CommandList notYetAvailable = kCommandsNotYetAvailable);

// Ids of the menu bar's commands, in menu order (separators left out).
const std::vector<int>& MenuBarCommands();

// What the list's context menu depends on.
struct ContextMenuState {
    MenuRow focusedRow;  // the focused row, else the first selected one
    std::size_t selectedCount = 0;
    bool clipboardHasFiles = false;
    bool hasCurrentFolder = true;
};

struct ContextMenuEntry {
    int id = 0;  // 0 for a separator
    std::wstring text;
    bool enabled = true;
    bool separator = false;
};

std::vector<ContextMenuEntry> BuildContextMenuEntries(const ContextMenuState& state,
                                                      CommandList notYetAvailable = kCommandsNotYetAvailable);

// A pop-up menu holding the entries, for TrackPopupMenu; null when the system refuses.
ScopedMenu CreateContextMenu(const std::vector<ContextMenuEntry>& entries);

// Applies enabled, checked and radio states to the menu bar (found by command anywhere in it).
void ApplyMenuState(HMENU menuBar, const std::vector<MenuItemState>& states);
