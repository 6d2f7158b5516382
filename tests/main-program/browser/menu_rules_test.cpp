// The browser's menu rules: which commands are enabled or checked for a given browser state, the
// context menu of each kind of row, and the Win32 menus made from them.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "main-program/browser/browser_commands.h"
#include "main-program/browser/menu_rules.h"

namespace {

// The final rules, with every tool present.
const CommandList kAllAvailable{};

// Indexes states by command id for lookup. A later duplicate id overwrites an earlier one, and
// indexing a missing id yields a default-constructed state.
std::map<int, MenuItemState> ById(const std::vector<MenuItemState>& states) {
    std::map<int, MenuItemState> out;
    for (const auto& s : states) out[s.id] = s;
    return out;
}

// Collects only the ids of enabled states. Comparing whole sets checks that the right commands are
// on and that no other command is.
std::set<int> EnabledIds(const std::vector<MenuItemState>& states) {
    std::set<int> out;
    for (const auto& s : states)
        if (s.enabled) out.insert(s.id);
    return out;
}

// Commands the menu bar enables whatever is selected.
const std::set<int> kAlwaysOn = {100, 101, 104, 109, 111, 116, 119, 120, 121, 122, 123, 124,
                                 125, 126, 127, 128, 130, 131, 132, 142};

// Builds an expected enabled set: the commands the bar always enables, plus the given extras.
std::set<int> AlwaysOnPlus(std::initializer_list<int> more) {
    std::set<int> out = kAlwaysOn;
    out.insert(more.begin(), more.end());
    return out;
}

struct Expected {
    int id;
    const wchar_t* text;  // null: separator
    bool enabled;
};

// Sizes are asserted first, so the loop never reads past either list. For a separator only the
// flag is checked. A real item must match its id, its full text including the tab and shortcut,
// and its enabled state.
void ExpectEntries(const std::vector<ContextMenuEntry>& got, const std::vector<Expected>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "entry " << i);
        if (!want[i].text) {
            EXPECT_TRUE(got[i].separator);
            continue;
        }
        EXPECT_FALSE(got[i].separator);
        EXPECT_EQ(got[i].id, want[i].id);
        EXPECT_EQ(got[i].text, want[i].text);
        EXPECT_EQ(got[i].enabled, want[i].enabled);
    }
}

// Marks an expected separator; its id and enabled values are never compared.
const Expected kSep{0, nullptr, false};

// The tail every row shares: clipboard, delete, new folder and attributes blocks.
std::vector<Expected> Tail(bool realRow, bool clipboard, bool folder) {
    // realRow is false for no row and for the parent row, which turns off copy, cut, delete, copy
    // path, attributes and properties. Paste (115) follows only the clipboard, and new folder
    // (104) only whether there is a current folder.
    return {kSep,
            {113, L"Копировать\tCtrl+C", realRow},
            {114, L"Вырезать\tCtrl+X", realRow},
            {115, L"Вставить\tCtrl+V", clipboard},
            kSep,
            {112, L"Удалить в корзину\tDel", realRow},
            {110, L"Копировать путь\tCtrl+Shift+C", realRow},
            kSep,
            {104, L"Создать папку\tCtrl+Shift+N", folder},
            kSep,
            {105, L"Атрибуты файла…\tCtrl+T", realRow},
            {103, L"Свойства\tAlt+Enter", realRow}};
}

// head is taken by value, so the caller's lists stay untouched and each case gets its own copy.
std::vector<Expected> Join(std::vector<Expected> head, const std::vector<Expected>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Builds the context state for one focused row. selected defaults to 1; the no-row cases pass 0.
ContextMenuState ContextFor(MenuRow row, size_t selected = 1) {
    ContextMenuState s;
    s.focusedRow = std::move(row);
    s.selectedCount = selected;
    return s;
}

// The zeroed buffer makes a failed lookup come back as an empty string. Items are addressed by
// position through MF_BYPOSITION, and text beyond 255 characters would be cut.
std::wstring ItemText(HMENU menu, UINT position) {
    wchar_t buffer[256] = {};
    GetMenuStringW(menu, position, buffer, static_cast<int>(std::size(buffer)), MF_BYPOSITION);
    return buffer;
}

}  // namespace

// Without a second argument, IsCommandAvailable checks kCommandsNotYetAvailable, so print and
// update checking are off while delete and full screen stay on. Passing kAllAvailable, an empty
// list, makes every command available.
TEST(MenuRules, NotYetAvailableListHoldsTheLaterTools) {
    const std::set<int> listed(kCommandsNotYetAvailable.begin(), kCommandsNotYetAvailable.end());
    EXPECT_EQ(listed, (std::set<int>{119, 130, 131, 142, 143}));
    EXPECT_TRUE(IsCommandAvailable(IDM_DELETE));
    EXPECT_FALSE(IsCommandAvailable(IDM_PRINT));
    EXPECT_FALSE(IsCommandAvailable(IDM_CHECK_UPDATES));
    EXPECT_TRUE(IsCommandAvailable(IDM_FULL_SCREEN));
    EXPECT_TRUE(IsCommandAvailable(IDM_EDIT_VIDEO));
    // The batch tools are there: renaming (in place for one file, the dialog for several),
    // converting and the GIF's video.
    EXPECT_TRUE(IsCommandAvailable(IDM_BATCH_RENAME));
    EXPECT_TRUE(IsCommandAvailable(IDM_CONVERT));
    EXPECT_TRUE(IsCommandAvailable(IDM_GIF_TO_MP4));
    // Once a tool lands and leaves the list, its command is simply available.
    EXPECT_TRUE(IsCommandAvailable(IDM_PRINT, kAllAvailable));
    EXPECT_TRUE(IsCommandAvailable(IDM_DELETE, kAllAvailable));
}

// Menu rows use the player's wider video table, so .MOV, .webm and .m2ts count as video here. A
// GIF is both a picture and a GIF, and only the last extension counts. Folders, the parent row and
// no row have no kind at all.
TEST(MenuRules, RowKindsFollowTheExtensionTablesAndIgnoreCase) {
    struct Case {
        MenuRow row;
        bool picture, video, gif, torrent, model;
    };
    const Case cases[] = {
        {FileRow(L"a.JPG"), true, false, false, false, false},
        {FileRow(L"anim.Gif"), true, false, true, false, false},
        {FileRow(L"icon.svg"), true, false, false, false, false},
        {FileRow(L"clip.MOV"), false, true, false, false, false},
        {FileRow(L"clip.webm"), false, true, false, false, false},  // beyond the list's seven
        {FileRow(L"clip.m2ts"), false, true, false, false, false},
        {FileRow(L"linux.iso.torrent"), false, false, false, true, false},
        {FileRow(L"part.STEP"), false, false, false, false, true},
        {FileRow(L"part.stp"), false, false, false, false, true},
        {FileRow(L"part.stl"), false, false, false, false, true},
        {FileRow(L"notes.txt"), false, false, false, false, false},
        {FileRow(L"README"), false, false, false, false, false},
        {FileRow(L"jpg"), false, false, false, false, false},
        {FolderRow(L"holiday.jpg"), false, false, false, false, false},
        {FolderRow(L"film.mp4"), false, false, false, false, false},
        {ParentRow(), false, false, false, false, false},
        {NoRow(), false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << std::string(c.row.name.begin(), c.row.name.end()));
        EXPECT_EQ(RowIsPicture(c.row), c.picture);
        EXPECT_EQ(RowIsVideo(c.row), c.video);
        EXPECT_EQ(RowIsGif(c.row), c.gif);
        EXPECT_EQ(RowIsTorrent(c.row), c.torrent);
        EXPECT_EQ(RowIsModel(c.row), c.model);
    }
}

// Out-of-range view modes fall back to the table command. The reverse map knows only 120, 122 and
// 121, which are modes 0, 1 and 2. Drive commands span 900 to 963 for indices 0 to 63. WM_COMMAND
// code 0 comes from a menu and 1 from an accelerator, so edit notifications are rejected.
TEST(MenuRules, ViewModesDrivesAndCommandCodes) {
    EXPECT_EQ(ViewModeCommand(0), IDM_VIEW_TABLE);
    EXPECT_EQ(ViewModeCommand(1), IDM_VIEW_LIST);
    EXPECT_EQ(ViewModeCommand(2), IDM_VIEW_THUMBNAILS);
    EXPECT_EQ(ViewModeCommand(5), IDM_VIEW_TABLE);
    EXPECT_EQ(ViewModeCommand(-1), IDM_VIEW_TABLE);
    EXPECT_EQ(ViewModeFromCommand(120), 0);
    EXPECT_EQ(ViewModeFromCommand(122), 1);
    EXPECT_EQ(ViewModeFromCommand(121), 2);
    EXPECT_EQ(ViewModeFromCommand(123), -1);
    EXPECT_EQ(DriveIndexFromCommand(900), 0);
    EXPECT_EQ(DriveIndexFromCommand(963), 63);
    EXPECT_EQ(DriveIndexFromCommand(899), -1);
    EXPECT_EQ(DriveIndexFromCommand(964), -1);
    EXPECT_TRUE(IsMenuOrAcceleratorCode(0));
    EXPECT_TRUE(IsMenuOrAcceleratorCode(1));
    EXPECT_FALSE(IsMenuOrAcceleratorCode(EN_SETFOCUS));
    EXPECT_FALSE(IsMenuOrAcceleratorCode(EN_CHANGE));
}

// The three view commands are radio items, and only the one for the current mode is checked. 126
// is a plain check that follows showHiddenFiles, 128 follows viewerWindowed, and 127 stays
// unchecked in all three states.
TEST(MenuRules, ChecksFollowViewModeHiddenFilesAndWindowedViewer) {
    for (int mode : {0, 1, 2}) {
        MenuBarState s;
        s.viewMode = mode;
        s.showHiddenFiles = mode == 1;
        s.viewerWindowed = mode == 2;
        auto m = ById(ComputeMenuBarState(s));
        for (int id : {120, 121, 122}) {
            EXPECT_TRUE(m[id].radio) << id;
            EXPECT_EQ(m[id].checked, id == ViewModeCommand(mode)) << "mode " << mode << " id " << id;
            EXPECT_TRUE(m[id].enabled);
        }
        EXPECT_EQ(m[126].checked, mode == 1);
        EXPECT_EQ(m[128].checked, mode == 2);
        EXPECT_FALSE(m[126].radio);
        EXPECT_FALSE(m[127].checked);
    }
}

TEST(MenuRules, MenuBarEnablesFromTheFirstSelectedFile) {
    struct Case {
        const char* name;
        MenuBarState state;
        std::set<int> enabled;
    };
    // Builds a bar state from one row, counting one selected item only when the row exists, plus
    // the tree-focus and clipboard flags.
    auto with = [](MenuRow row, bool tree = false, bool clipboard = false) {
        MenuBarState s;
        s.firstSelectedFile = std::move(row);
        s.selectedCount = s.firstSelectedFile.exists ? 1 : 0;
        s.treeFocusedWithSelection = tree;
        s.clipboardHasFiles = clipboard;
        return s;
    };
    // Any real folder or file adds 102, 103, 105, 110, 112, 113 and 114. A picture adds 117 and
    // 118, a GIF also adds 133, and a video adds nothing more. Tree focus alone enables copy and
    // cut, files on the clipboard enable paste, and the parent row enables only the always-on set.
    const std::vector<Case> cases = {
        {"nothing selected", with(NoRow()), kAlwaysOn},
        {"only .. passed", with(ParentRow()), kAlwaysOn},
        {"tree has focus", with(NoRow(), true), AlwaysOnPlus({113, 114})},
        {"clipboard holds files", with(NoRow(), false, true), AlwaysOnPlus({115})},
        {"a folder", with(FolderRow(L"Sub")), AlwaysOnPlus({102, 103, 105, 110, 112, 113, 114})},
        {"a text file", with(FileRow(L"a.txt")), AlwaysOnPlus({102, 103, 105, 110, 112, 113, 114})},
        {"a picture", with(FileRow(L"a.png")), AlwaysOnPlus({102, 103, 105, 110, 112, 113, 114, 117, 118})},
        {"a gif", with(FileRow(L"a.GIF")),
         AlwaysOnPlus({102, 103, 105, 110, 112, 113, 114, 117, 118, 133})},
        {"a video", with(FileRow(L"a.mp4"), false, true),
         AlwaysOnPlus({102, 103, 105, 110, 112, 113, 114, 115})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto states = ComputeMenuBarState(c.state, kAllAvailable);
        // Every bar command gets exactly one state, whatever is selected.
        EXPECT_EQ(states.size(), MenuBarCommands().size());
        EXPECT_EQ(EnabledIds(states), c.enabled);
    }
}

// With the default list, 119, 130, 131 and 142 drop out of the always-on set. What remains equals
// that reduced set plus the GIF row's commands and paste. Raising the selection to three keeps 116
// enabled.
TEST(MenuRules, MenuBarGreysToolsStillToCome) {
    MenuBarState s;
    s.firstSelectedFile = FileRow(L"anim.gif");
    s.selectedCount = 1;
    s.clipboardHasFiles = true;
    EXPECT_EQ(EnabledIds(ComputeMenuBarState(s)),
              (std::set<int>{100, 101, 102, 103, 104, 105, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118,
                             120, 121, 122, 123, 124, 125, 126, 127, 128, 132, 133}));
    s.selectedCount = 3;
    EXPECT_TRUE(ById(ComputeMenuBarState(s))[116].enabled);
}

TEST(MenuRules, ContextMenuForEachKindOfRow) {
    struct Case {
        const char* name;
        ContextMenuState state;
        std::vector<Expected> want;
    };
    // With no focused row, files on the clipboard and no current folder, paste turns on while new
    // folder turns off.
    ContextMenuState clipboardNoFolder = ContextFor(NoRow(), 0);
    clipboardNoFolder.clipboardHasFiles = true;
    clipboardNoFolder.hasCurrentFolder = false;

    // 102 is first for every row. For folder and parent rows it is labelled as opening a folder,
    // and it is enabled for those and for pictures. A video puts 106 in place of 118. Items for
    // specific kinds (133 GIF, 129 torrent, 143 model) sit just before 116, which is enabled only
    // for file rows.
    const std::vector<Case> cases = {
        {"none", ContextFor(NoRow(), 0),
         Join({{102, L"Во весь экран\tEnter", false},
               kSep,
               {118, L"Редактировать…\tCtrl+E", false},
               {117, L"Конвертировать…\tCtrl+K", false},
               {116, L"Пакетное переименование\tF2", false}},
              Tail(false, false, true))},
        {"none, clipboard, no folder", clipboardNoFolder,
         Join({{102, L"Во весь экран\tEnter", false},
               kSep,
               {118, L"Редактировать…\tCtrl+E", false},
               {117, L"Конвертировать…\tCtrl+K", false},
               {116, L"Пакетное переименование\tF2", false}},
              Tail(false, true, false))},
        {"folder", ContextFor(FolderRow(L"pics.jpg")),
         Join({{102, L"Открыть папку\tEnter", true},
               kSep,
               {118, L"Редактировать…\tCtrl+E", false},
               {117, L"Конвертировать…\tCtrl+K", false},
               {116, L"Пакетное переименование\tF2", false}},
              Tail(true, false, true))},
        {"parent", ContextFor(ParentRow()),
         Join({{102, L"Открыть папку\tEnter", true},
               kSep,
               {118, L"Редактировать…\tCtrl+E", false},
               {117, L"Конвертировать…\tCtrl+K", false},
               {116, L"Пакетное переименование\tF2", false}},
              Tail(false, false, true))},
        {"picture", ContextFor(FileRow(L"photo.JPEG")),
         Join({{102, L"Во весь экран\tEnter", true},
               kSep,
               {118, L"Редактировать…\tCtrl+E", true},
               {117, L"Конвертировать…\tCtrl+K", true},
               {116, L"Пакетное переименование\tF2", true}},
              Tail(true, false, true))},
        {"gif", ContextFor(FileRow(L"anim.gif")),
         Join({{102, L"Во весь экран\tEnter", true},
               kSep,
               {118, L"Редактировать…\tCtrl+E", true},
               {117, L"Конвертировать…\tCtrl+K", true},
               {133, L"Сохранить как MP4…", true},
               {116, L"Пакетное переименование\tF2", true}},
              Tail(true, false, true))},
        {"video", ContextFor(FileRow(L"trip.MKV")),
         Join({{102, L"Во весь экран\tEnter", false},
               kSep,
               {106, L"Редактировать видео…", true},
               {117, L"Конвертировать…\tCtrl+K", false},
               {116, L"Пакетное переименование\tF2", true}},
              Tail(true, false, true))},
        {"torrent", ContextFor(FileRow(L"x.torrent")),
         Join({{102, L"Во весь экран\tEnter", false},
               kSep,
               {118, L"Редактировать…\tCtrl+E", false},
               {117, L"Конвертировать…\tCtrl+K", false},
               {129, L"Содержимое торрента…", true},
               {116, L"Пакетное переименование\tF2", true}},
              Tail(true, false, true))},
        {"model", ContextFor(FileRow(L"bracket.step")),
         Join({{102, L"Во весь экран\tEnter", false},
               kSep,
               {118, L"Редактировать…\tCtrl+E", false},
               {117, L"Конвертировать…\tCtrl+K", false},
               {143, L"Открыть модель в окне…", true},
               {116, L"Пакетное переименование\tF2", true}},
              Tail(true, false, true))},
        {"other file", ContextFor(FileRow(L"notes.txt")),
         Join({{102, L"Во весь экран\tEnter", false},
               kSep,
               {118, L"Редактировать…\tCtrl+E", false},
               {117, L"Конвертировать…\tCtrl+K", false},
               {116, L"Пакетное переименование\tF2", true}},
              Tail(true, false, true))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectEntries(BuildContextMenuEntries(c.state, kAllAvailable), c.want);
    }
}

// Under the default list none of the GIF menu's ids are held back. The enabled set therefore
// matches what kAllAvailable gives, paste included.
TEST(MenuRules, ContextMenuGreysToolsStillToCome) {
    ContextMenuState s = ContextFor(FileRow(L"anim.gif"));
    s.clipboardHasFiles = true;
    std::set<int> enabled;
    for (const auto& e : BuildContextMenuEntries(s))
        if (e.enabled) enabled.insert(e.id);
    EXPECT_EQ(enabled, (std::set<int>{102, 103, 104, 105, 110, 112, 113, 114, 115, 116, 117, 118, 133}));

    // Several rows: the batch rename stays enabled (it opens the dialog).
    s.selectedCount = 2;
    for (const auto& e : BuildContextMenuEntries(s)) {
        if (e.id == IDM_BATCH_RENAME) {
            EXPECT_TRUE(e.enabled);
        }
    }

    // Editing a video only needs the companion program, which is not a later tool.
    for (const auto& e : BuildContextMenuEntries(ContextFor(FileRow(L"a.mp4")))) {
        if (e.id == IDM_EDIT_VIDEO) {
            EXPECT_TRUE(e.enabled);
        }
    }
}

// CreateContextMenu must produce one item per entry in the same order, so menu positions equal
// list indices. Both the fully enabled GIF menu and the greyed no-row menu are checked.
TEST(MenuRules, PopupMenuCarriesEntriesStatesAndSeparators) {
    const auto entries = BuildContextMenuEntries(ContextFor(FileRow(L"anim.gif")), kAllAvailable);
    ContextMenuState none = ContextFor(NoRow(), 0);
    const auto greyed = BuildContextMenuEntries(none, kAllAvailable);
    for (const auto* list : {&entries, &greyed}) {
        ScopedMenu menu = CreateContextMenu(*list);
        ASSERT_TRUE(menu);
        ASSERT_EQ(GetMenuItemCount(menu.get()), static_cast<int>(list->size()));
        for (UINT i = 0; i < list->size(); ++i) {
            SCOPED_TRACE(testing::Message() << "entry " << i);
            const ContextMenuEntry& e = (*list)[i];
            // The state is read by position. A separator is recognised by MF_SEPARATOR alone, and
            // its id is not compared.
            const UINT state = GetMenuState(menu.get(), i, MF_BYPOSITION);
            if (e.separator) {
                EXPECT_TRUE(state & MF_SEPARATOR);
                continue;
            }
            EXPECT_EQ(static_cast<int>(GetMenuItemID(menu.get(), static_cast<int>(i))), e.id);
            EXPECT_EQ(ItemText(menu.get(), i), e.text);
            // MF_GRAYED must be set exactly for disabled entries and clear for enabled ones.
            EXPECT_EQ((state & MF_GRAYED) != 0, !e.enabled);
        }
    }
}

TEST(MenuRules, ApplyingStateToTheShippedMenuBar) {
    // The menu is loaded from the running module's resources, so the test executable must carry
    // IDR_BROWSER_MENU.
    ScopedMenu menu(LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_BROWSER_MENU)));
    ASSERT_TRUE(menu);
    MenuBarState s;
    s.viewMode = 2;
    s.showHiddenFiles = true;
    s.firstSelectedFile = FileRow(L"a.png");
    s.selectedCount = 1;
    const auto states = ComputeMenuBarState(s);
    ApplyMenuState(menu.get(), states);
    for (const MenuItemState& st : states) {
        SCOPED_TRACE(testing::Message() << "id " << st.id);
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_STATE;
        // FALSE makes GetMenuItemInfoW find the item by command id, which also searches the bar's
        // submenus, so ids inside any drop-down are found.
        ASSERT_TRUE(GetMenuItemInfoW(menu.get(), static_cast<UINT>(st.id), FALSE, &info));
        EXPECT_EQ((info.fState & MFS_GRAYED) != 0, !st.enabled);
        EXPECT_EQ((info.fState & MFS_CHECKED) != 0, st.checked);
        EXPECT_EQ((info.fType & MFT_RADIOCHECK) != 0, st.radio);
    }

    // A second state moves the marks: the old ones are cleared, not left behind.
    s.viewMode = 0;
    s.showHiddenFiles = false;
    s.firstSelectedFile = NoRow();
    s.selectedCount = 0;
    ApplyMenuState(menu.get(), ComputeMenuBarState(s));
    EXPECT_TRUE(GetMenuState(menu.get(), IDM_VIEW_TABLE, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(menu.get(), IDM_VIEW_THUMBNAILS, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(menu.get(), IDM_SHOW_HIDDEN, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(menu.get(), IDM_EDIT_PICTURE, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(GetMenuState(menu.get(), IDM_OPEN_FILE, MF_BYCOMMAND) & MF_GRAYED);
}
