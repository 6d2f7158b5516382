#pragma once
// The picture editor's commands: their ids, the menu bar, the toolbar and the keys, as tables, and
// which commands are available in a given state. The window builds its menu, toolbar and
// accelerators from these tables and asks the rules before carrying out a command, since a key
// fires without the menu having been opened.
#include <windows.h>

#include <array>
#include <span>
#include <string>
#include <vector>

namespace Editor {

enum Command : int {
    kCmdOpen = 100,
    kCmdSave = 101,
    kCmdSaveAs = 102,
    kCmdUndo = 103,
    kCmdRedo = 104,
    kCmdRotateLeft = 105,
    kCmdRotateRight = 106,
    kCmdRotate180 = 107,
    kCmdFlipHorizontal = 108,
    kCmdFlipVertical = 109,
    kCmdGrayscale = 110,
    kCmdDeleteObject = 111,
    kCmdApplyCrop = 112,
    kCmdResize = 113,
    kCmdExit = 114,
    kCmdFit = 115,
    kCmdActualSize = 116,
    kCmdAbout = 117,
    kCmdPrint = 118,
    kCmdCopyImage = 119,
    kCmdFrame = 120,
    kCmdAdjust = 121,
    kCmdEditorSettings = 122,
    kCmdRotateAngle = 123,
    kCmdToolFirst = 200,  // 200 + tool index, tools 0..10
    kCmdToolCrop = 201,
    kCmdToolLast = 210,
};

// Commands whose tools come later: they stay in the menus and on the toolbar so the layout is
// final, but greyed, and their keys are ignored. Each tool that lands takes its id out.
inline constexpr std::array kCommandsNotYetAvailable{
    int(kCmdRotateLeft), int(kCmdRotateRight), int(kCmdRotate180), int(kCmdFlipHorizontal),
    int(kCmdFlipVertical), int(kCmdGrayscale), int(kCmdApplyCrop), int(kCmdResize),
    int(kCmdPrint), int(kCmdFrame), int(kCmdAdjust), int(kCmdEditorSettings),
    int(kCmdRotateAngle), int(kCmdToolCrop)};

using CommandList = std::span<const int>;

bool IsCommandNotYetAvailable(int id, CommandList notYetAvailable = kCommandsNotYetAvailable);

// What the commands' states depend on.
struct CommandState {
    bool hasImage = false;
    bool canUndo = false;
    bool canRedo = false;
    bool dirty = false;
    bool objectSelected = false;  // a valid object is selected
    bool cropActive = false;
    int tool = 0;  // 0..10
};

// Whether the command can be carried out now (the menu greys it otherwise).
bool IsCommandAvailable(int id, const CommandState& state, CommandList notYetAvailable = kCommandsNotYetAvailable);

// One entry of the menu bar: a pop-up heading (popup true, id 0), a command, or a separator.
struct MenuEntry {
    bool popup = false;
    int id = 0;  // 0 with popup false: a separator
    const wchar_t* text = nullptr;
};
std::span<const MenuEntry> MenuBarEntries();

// The menu bar built from the table; the tool commands are radio items. Null when the system
// refuses.
HMENU BuildMenuBar();

// Greys the commands that are not available and marks the current tool.
void ApplyMenuState(HMENU menuBar, const CommandState& state, CommandList notYetAvailable = kCommandsNotYetAvailable);

struct ToolbarEntry {
    int id = 0;  // 0: a separator
    wchar_t glyph = 0;
    const wchar_t* text = nullptr;
};
std::span<const ToolbarEntry> ToolbarEntries();

// A tooltip shows the text before its key hint ("\t…").
std::wstring TooltipText(const wchar_t* text);

// The keys of the table: Ctrl+O, S, P, Z, Y, C, B, R, 0 and 1 (keypad 0 and 1 too) and Del.
// Enter and Escape are handled by the window itself.
std::vector<ACCEL> AcceleratorEntries();

// The window's title: the file name, " *" when changed, " — ", the program's name; the name
// alone without a path.
std::wstring EditorTitle(const std::wstring& path, bool dirty);

// The file named on the command line after the program's name: a quoted argument up to its
// closing quote, else the rest of the line without trailing blanks. Empty when there is none.
std::wstring CommandLineFile(const wchar_t* commandLine);

}  // namespace Editor
