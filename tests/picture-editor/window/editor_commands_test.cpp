// The picture editor's command tables and rules: availability, the menu bar, tooltips, keys, the
// title and the file named on the command line.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>

#include "picture-editor/window/editor_commands.h"

using namespace Editor;

namespace {

// Checks the window-free command helpers: which command ids a CommandState makes available, which
// ids are held back for later, the menu bar that BuildMenuBar builds and ApplyMenuState greys and
// checks, the toolbar table, tooltip trimming, the accelerator table, the window title and the
// file taken from a command line. Most checks are table-driven. Each case streams a label or id
// into its failure message, so a failing row names itself. The state helpers start from a loaded
// picture and switch on one flag at a time, so each row isolates the single rule it names.
struct AvailabilityCase {
    const char* name;
    int id;
    CommandState state;
    bool expected;
};

// Rows that need a picture start here, so only the flag set afterwards decides the outcome; the
// no-picture rows use a default CommandState{} instead.
CommandState WithImage() {
    CommandState s;
    s.hasImage = true;
    return s;
}

}  // namespace

TEST(EditorCommands, AvailabilityFollowsTheDocumentWithTheFinalRules) {
    // One state per flag, each otherwise equal to WithImage(), so a true row shows that this flag
    // alone turns its command on.
    CommandState undo = WithImage();
    undo.canUndo = true;
    CommandState redo = WithImage();
    redo.canRedo = true;
    CommandState dirty = WithImage();
    dirty.dirty = true;
    CommandState selected = WithImage();
    selected.objectSelected = true;
    CommandState crop = WithImage();
    crop.cropActive = true;
    // The "redo empty" row reuses the undo state: having something to undo must not make redo
    // available, so the two flags stay separate.
    const AvailabilityCase cases[] = {
        {"undo empty", kCmdUndo, WithImage(), false},
        {"undo", kCmdUndo, undo, true},
        {"redo empty", kCmdRedo, undo, false},
        {"redo", kCmdRedo, redo, true},
        {"save clean", kCmdSave, WithImage(), false},
        {"save dirty", kCmdSave, dirty, true},
        {"delete nothing selected", kCmdDeleteObject, WithImage(), false},
        {"delete selected", kCmdDeleteObject, selected, true},
        {"apply crop without crop", kCmdApplyCrop, WithImage(), false},
        {"apply crop", kCmdApplyCrop, crop, true},
        {"open always", kCmdOpen, CommandState{}, true},
        {"save as without picture", kCmdSaveAs, CommandState{}, false},
        {"copy with picture", kCmdCopyImage, WithImage(), true},
        {"rotate", kCmdRotateLeft, WithImage(), true},
        {"crop tool", kCmdToolCrop, WithImage(), true},
    };
    for (const AvailabilityCase& c : cases) {
        EXPECT_EQ(IsCommandAvailable(c.id, c.state, {}), c.expected) << c.name;
    }
}

TEST(EditorCommands, LaterCommandsAreGreyedByTheOneList) {
    // These are the ids expected to be marked for later. Any menu command outside this set must
    // report false from IsCommandNotYetAvailable and must be available once every state flag is
    // on.
    const std::set<int> later = {105, 106, 107, 108, 109, 110, 112, 113, 118, 120, 121, 122, 123, 201};
    CommandState all = WithImage();
    // Every flag is set, so only the not-yet list can grey a command. For example, 105 is in the
    // set and must stay unavailable, while kCmdUndo must be available.
    all.canUndo = all.canRedo = all.dirty = all.objectSelected = all.cropActive = true;
    for (const MenuEntry& entry : MenuBarEntries()) {
        // Popup headings and separators (id 0) carry no command and are skipped.
        if (entry.popup || entry.id == 0) continue;
        EXPECT_EQ(IsCommandNotYetAvailable(entry.id), later.count(entry.id) == 1) << entry.id;
        EXPECT_EQ(IsCommandAvailable(entry.id, all), later.count(entry.id) == 0) << entry.id;
    }
}

TEST(EditorCommands, MenuBarHasTheCommandsSeparatorsAndRadioTools) {
    HMENU bar = BuildMenuBar();
    ASSERT_NE(bar, nullptr);
    // There are six top-level headings, compared in order with their ampersand markers.
    ASSERT_EQ(GetMenuItemCount(bar), 6);
    wchar_t text[128];
    const wchar_t* headings[] = {L"&Файл", L"&Правка", L"&Изображение", L"И&нструменты", L"&Вид", L"&Справка"};
    for (int i = 0; i < 6; ++i) {
        GetMenuStringW(bar, i, text, 128, MF_BYPOSITION);
        EXPECT_STREQ(text, headings[i]);
    }
    // "Файл": 100, sep, 101, 102, sep, 118, sep, 114.
    HMENU file = GetSubMenu(bar, 0);
    // GetMenuItemID yields 0 for a separator, so the zeros mark where the separators sit.
    const int fileIds[] = {100, 0, 101, 102, 0, 118, 0, 114};
    ASSERT_EQ(GetMenuItemCount(file), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(static_cast<int>(GetMenuItemID(file, i)), fileIds[i]) << i;
    // The text is looked up by command across the whole bar, so its submenu need not be known. The
    // part after the tab is the shortcut shown in the menu.
    GetMenuStringW(bar, kCmdCopyImage, text, 128, MF_BYCOMMAND);
    EXPECT_STREQ(text, L"&Копировать изображение\tCtrl+C");
    GetMenuStringW(bar, 207, text, 128, MF_BYCOMMAND);
    EXPECT_STREQ(text, L"Надпись");
    // Separators after 201 and 208 among the tools; the tools are radio items.
    HMENU tools = GetSubMenu(bar, 3);
    // The 13 positions are the tool items plus the two separators, which sit at positions 2 and
    // 10.
    EXPECT_EQ(GetMenuItemCount(tools), 13);
    EXPECT_EQ(GetMenuItemID(tools, 2), 0u);
    EXPECT_EQ(GetMenuItemID(tools, 10), 0u);
    // cbSize is set through the first member so the call accepts the structure, and fMask asks for
    // the type field only.
    MENUITEMINFOW info{sizeof(info)};
    info.fMask = MIIM_FTYPE;
    GetMenuItemInfoW(bar, 205, FALSE, &info);
    EXPECT_TRUE(info.fType & MFT_RADIOCHECK);

    // With tool 5, item 205 must be checked and 200 unchecked. Undo is greyed because there is no
    // undo step, rotate is greyed as a later command even with a picture, and open stays enabled.
    CommandState state = WithImage();
    state.tool = 5;
    ApplyMenuState(bar, state);
    EXPECT_TRUE(GetMenuState(bar, 205, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(bar, 200, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(bar, kCmdUndo, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(bar, kCmdRotateLeft, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(GetMenuState(bar, kCmdOpen, MF_BYCOMMAND) & MF_GRAYED);
    // The bar is attached to no window, so it is destroyed here to free it.
    DestroyMenu(bar);
}

TEST(EditorCommands, ToolbarTextsAndTooltips) {
    int buttons = 0, separators = 0;
    // Entries with id 0 are separators; every other entry is a button.
    for (const ToolbarEntry& entry : ToolbarEntries()) (entry.id ? buttons : separators)++;
    EXPECT_EQ(buttons, 25);
    EXPECT_EQ(separators, 3);
    // TooltipText keeps the part before the tab, and text without a tab comes back unchanged.
    EXPECT_EQ(TooltipText(L"Яркость, контраст, насыщенность…\tCtrl+B"), L"Яркость, контраст, насыщенность…");
    EXPECT_EQ(TooltipText(L"Размер изображения…\tCtrl+R"), L"Размер изображения…");
    EXPECT_EQ(TooltipText(L"Открыть"), L"Открыть");
    bool sawText = false;
    for (const ToolbarEntry& entry : ToolbarEntries()) {
        // The text tool's button carries a shorter label than its menu item.
        if (entry.id == 207) {
            EXPECT_STREQ(entry.text, L"Текст");
            sawText = true;
        }
    }
    EXPECT_TRUE(sawText);
}

TEST(EditorCommands, KeysOfTheTable) {
    std::set<std::pair<int, int>> keys;
    // Key and command pairs go into a set, so table order and extra entries do not matter. Both
    // the main-row digits and the numpad digits must map to the same commands.
    for (const ACCEL& a : AcceleratorEntries()) keys.insert({a.key, a.cmd});
    const std::pair<int, int> expected[] = {{'O', 100}, {'S', 101}, {'P', 118}, {'Z', 103}, {'Y', 104},
                                            {'C', 119}, {'B', 121}, {'R', 113}, {'0', 115}, {VK_NUMPAD0, 115},
                                            {'1', 116}, {VK_NUMPAD1, 116}, {VK_DELETE, 111}};
    for (const auto& k : expected) EXPECT_EQ(keys.count(k), 1u) << k.first << " " << k.second;
}

TEST(EditorCommands, Title) {
    // Without a path the title is the program name alone, and the dirty flag adds no marker.
    EXPECT_EQ(EditorTitle(L"", false), L"ZAV Retusa");
    EXPECT_EQ(EditorTitle(L"", true), L"ZAV Retusa");
    // Only the name after the last backslash is shown; a dirty document adds " *" after it, before
    // the dash.
    EXPECT_EQ(EditorTitle(L"C:\\Фото\\кот.png", false), L"кот.png — ZAV Retusa");
    EXPECT_EQ(EditorTitle(L"C:\\Фото\\кот.png", true), L"кот.png * — ZAV Retusa");
}

TEST(EditorCommands, FileFromTheCommandLine) {
    // The program path may be quoted or bare. The file after it comes back without quotes, with
    // trailing blanks and tabs dropped and inner spaces kept. An unclosed quote runs to the end,
    // and an empty string is returned when nothing follows.
    struct Case {
        const wchar_t* line;
        const wchar_t* file;
    } cases[] = {
        {L"\"C:\\Program Files\\ZAV\\ZAV-Retusa.exe\" \"C:\\Мои фото\\a b.png\"", L"C:\\Мои фото\\a b.png"},
        {L"\"C:\\ZAV\\ZAV-Retusa.exe\" C:\\Мои фото\\a b.png  \t", L"C:\\Мои фото\\a b.png"},
        {L"ZAV-Retusa.exe C:\\x.jpg", L"C:\\x.jpg"},
        {L"\"C:\\ZAV\\ZAV-Retusa.exe\"", L""},
        {L"\"C:\\ZAV\\ZAV-Retusa.exe\"   ", L""},
        {L"\"C:\\ZAV\\ZAV-Retusa.exe\" \"C:\\unclosed name.png", L"C:\\unclosed name.png"},
        {L"", L""},
    };
    // The line's address is streamed rather than its wide text, so a failing case is told apart by
    // pointer.
    for (const Case& c : cases) EXPECT_EQ(CommandLineFile(c.line), c.file) << static_cast<const void*>(c.line);
}
