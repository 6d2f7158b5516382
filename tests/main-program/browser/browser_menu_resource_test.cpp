// The browser's menu bar and accelerator table as the program ships them: loaded from this test
// program's own resources (the same script is included here) and compared with the command table.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "main-program/browser/browser_commands.h"
#include "main-program/browser/menu_rules.h"

namespace {

// One line of an expected pop-up, matched by position; a null text marks a separator, and only the
// separator flag is then checked, not the id.
struct ExpectedItem {
    int id;                // 0 for a separator
    const wchar_t* text;  // null for a separator
};

// A top-level pop-up title with its items in display order; the order matters because the loaded
// menu is read position by position.
struct ExpectedPopup {
    const wchar_t* title;
    std::vector<ExpectedItem> items;
};

// Shared separator entry; the 0 id is never compared.
const ExpectedItem kSep{0, nullptr};

// Texts byte for byte as the command table gives them, including the three-dot and the one
// ellipsis-character spellings.
const std::vector<ExpectedPopup>& ExpectedMenu() {
    // Built once on first call and returned by reference, so every test sees the same table.
    static const std::vector<ExpectedPopup> menu = {
        {L"&Файл",
         {{100, L"&Открыть файл...\tCtrl+O"},
          {101, L"Открыть &папку..."},
          kSep,
          {102, L"Во весь &экран\tEnter"},
          {119, L"&Печать...\tCtrl+P"},
          kSep,
          {104, L"Создать п&апку\tCtrl+Shift+N"},
          {105, L"&Атрибуты файла...\tCtrl+T"},
          {103, L"&Свойства\tAlt+Enter"},
          kSep,
          {109, L"В&ыход\tAlt+F4"}}},
        {L"&Правка",
         {{113, L"&Копировать\tCtrl+C"},
          {114, L"&Вырезать\tCtrl+X"},
          {115, L"В&ставить\tCtrl+V"},
          kSep,
          {112, L"&Удалить в корзину\tDel"},
          {110, L"Копировать &путь\tCtrl+Shift+C"},
          kSep,
          {111, L"Выделить &всё\tCtrl+A"},
          kSep,
          {118, L"&Редактировать...\tCtrl+E"}}},
        {L"&Вид",
         {{120, L"&Таблица\tCtrl+1"},
          {122, L"&Список\tCtrl+2"},
          {121, L"&Миниатюры\tCtrl+3"},
          kSep,
          {124, L"&Назад\tAlt+Left"},
          {125, L"&Вперёд\tAlt+Right"},
          {123, L"Вв&ерх\tBackspace"},
          kSep,
          {128, L"Просмотр в &окне с панелью"},
          {126, L"Показывать &скрытые файлы\tCtrl+H"},
          kSep,
          {127, L"&Обновить\tF5"}}},
        {L"&Сервис",
         {{116, L"Пакетное &переименование\tF2"},
          {117, L"&Конвертировать...\tCtrl+K"},
          {133, L"GIF в &MP4..."},
          kSep,
          {130, L"&Настройки...\tF9"},
          {131, L"&Ассоциации файлов..."},
          {132, L"О&чистить кэш миниатюр"}}},
        {L"&Справка", {{142, L"Проверить &обновления\u2026"}}},
    };
    return menu;
}

// One accelerator reduced to modifier flags, key and command. The ordering by (virt, key, cmd)
// lets the loaded and expected lists be sorted the same way, and equality serves std::find in the
// shortcut test.
struct Accel {
    int virt;  // FVIRTKEY with FCONTROL, FSHIFT, FALT
    int key;
    int cmd;
    bool operator<(const Accel& o) const { return std::tie(virt, key, cmd) < std::tie(o.virt, o.key, o.cmd); }
    bool operator==(const Accel& o) const { return virt == o.virt && key == o.key && cmd == o.cmd; }
};

// Each combination includes FVIRTKEY because the key fields hold virtual-key codes; for letters
// and digits these equal the uppercase character, so 'O' stands for the O key.
constexpr int kCtrl = FVIRTKEY | FCONTROL;
constexpr int kCtrlShift = FVIRTKEY | FCONTROL | FSHIFT;
constexpr int kAlt = FVIRTKEY | FALT;
constexpr int kPlain = FVIRTKEY;

// Listed in no particular order; the comparing test sorts copies of both lists first.
const std::vector<Accel>& ExpectedAccelerators() {
    static const std::vector<Accel> table = {
        {kCtrl, 'O', 100},       {kAlt, VK_RETURN, 103}, {kCtrlShift, 'N', 104}, {kCtrl, 'T', 105},
        {kCtrlShift, 'C', 110},  {kCtrl, 'A', 111},      {kPlain, VK_DELETE, 112}, {kCtrl, 'C', 113},
        {kCtrl, 'X', 114},       {kCtrl, 'V', 115},      {kPlain, VK_F2, 116},   {kCtrl, 'K', 117},
        {kCtrl, 'E', 118},       {kCtrl, 'P', 119},      {kCtrl, '1', 120},      {kCtrl, '2', 122},
        {kCtrl, '3', 121},       {kAlt, VK_LEFT, 124},   {kAlt, VK_RIGHT, 125},  {kPlain, VK_BACK, 123},
        {kCtrl, 'H', 126},       {kPlain, VK_F5, 127},   {kPlain, VK_F9, 130},
    };
    return table;
}

// What ReadItem extracts from one menu position; submenu is non-null only for a pop-up entry.
struct LoadedItem {
    int id = 0;
    std::wstring text;
    bool separator = false;
    HMENU submenu = nullptr;
};

// Reads the item by position (the TRUE argument), not by command id. A failed call records a
// non-fatal failure naming the position, and the caller carries on.
LoadedItem ReadItem(HMENU menu, int position) {
    LoadedItem out;
    wchar_t buffer[256] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    // Only these four fields are requested; the text goes into the 256-character buffer.
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING | MIIM_SUBMENU;
    info.dwTypeData = buffer;
    info.cch = static_cast<UINT>(std::size(buffer));
    EXPECT_TRUE(GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info)) << "position " << position;
    out.separator = (info.fType & MFT_SEPARATOR) != 0;
    out.id = static_cast<int>(info.wID);
    out.submenu = info.hSubMenu;
    // On return cch holds the text length without the terminator, so exactly the text is copied;
    // separators carry no text.
    if (!out.separator) out.text.assign(buffer, info.cch);
    return out;
}

// Loads from this test executable's own module, where the same resource script is included; a
// missing resource yields a null handle, which each caller asserts against.
ScopedMenu LoadBrowserMenu() {
    return ScopedMenu(LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_BROWSER_MENU)));
}

// An empty result means the table resource is missing. Otherwise, a first call with a null buffer
// returns the entry count and a second copies the entries. The table is destroyed only after
// copying, so the returned vector does not depend on the handle.
std::vector<Accel> LoadAccelerators() {
    std::vector<Accel> out;
    HACCEL table = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_BROWSER_ACCELERATORS));
    if (!table) return out;
    const int count = CopyAcceleratorTableW(table, nullptr, 0);
    // std::max keeps a negative count from turning into a huge size_t.
    std::vector<ACCEL> raw(static_cast<size_t>(std::max(count, 0)));
    if (count > 0) CopyAcceleratorTableW(table, raw.data(), count);
    DestroyAcceleratorTable(table);
    // 0x80 only marks the table's last entry inside the resource; it is not part of the key.
    for (const ACCEL& a : raw) out.push_back({a.fVirt & 0x7F, a.key, a.cmd});
    return out;
}

// "Ctrl+Shift+N" -> the accelerator the menu text promises, or cmd -1 when the text names a
// key the accelerator table does not carry (Enter in the list, Alt+F4 of the system).
Accel AccelFromShortcutText(const std::wstring& shortcut, int cmd) {
    // Multi-letter key names map to virtual-key codes; any single character after the modifiers is
    // used as its own code.
    static const std::map<std::wstring, int> named = {
        {L"Del", VK_DELETE}, {L"Backspace", VK_BACK}, {L"Left", VK_LEFT}, {L"Right", VK_RIGHT},
        {L"Enter", VK_RETURN}, {L"F2", VK_F2},       {L"F4", VK_F4},     {L"F5", VK_F5},
        {L"F9", VK_F9}};
    // Strips modifier prefixes in any order, adding one flag for each. For example, "Ctrl+Shift+N"
    // gives FVIRTKEY|FCONTROL|FSHIFT with rest "N", so key 'N'. An unknown multi-character name
    // leaves key 0, which matches no loaded entry.
    int virt = FVIRTKEY;
    std::wstring rest = shortcut;
    for (;;) {
        if (rest.rfind(L"Ctrl+", 0) == 0) { virt |= FCONTROL; rest.erase(0, 5); }
        else if (rest.rfind(L"Shift+", 0) == 0) { virt |= FSHIFT; rest.erase(0, 6); }
        else if (rest.rfind(L"Alt+", 0) == 0) { virt |= FALT; rest.erase(0, 4); }
        else break;
    }
    int key = 0;
    if (auto it = named.find(rest); it != named.end()) key = it->second;
    else if (rest.size() == 1) key = rest[0];
    return {virt, key, cmd};
}

}  // namespace

// Compares every top-level title and every pop-up item by position. The count assertions stop the
// test before it reads past the end of a shorter menu.
TEST(BrowserMenuResource, MenuBarHasEveryItemOfTheCommandTable) {
    ScopedMenu menu = LoadBrowserMenu();
    ASSERT_TRUE(menu) << "menu resource 2 missing";
    const auto& expected = ExpectedMenu();
    ASSERT_EQ(GetMenuItemCount(menu.get()), static_cast<int>(expected.size()));
    for (size_t p = 0; p < expected.size(); ++p) {
        const LoadedItem popup = ReadItem(menu.get(), static_cast<int>(p));
        EXPECT_EQ(popup.text, expected[p].title);
        ASSERT_NE(popup.submenu, nullptr) << "top item " << p << " is not a pop-up";
        const auto& items = expected[p].items;
        ASSERT_EQ(GetMenuItemCount(popup.submenu), static_cast<int>(items.size())) << "pop-up " << p;
        for (size_t i = 0; i < items.size(); ++i) {
            // Tags every failure inside this loop with its pop-up and item index.
            SCOPED_TRACE(testing::Message() << "pop-up " << p << " item " << i);
            const LoadedItem item = ReadItem(popup.submenu, static_cast<int>(i));
            if (!items[i].text) {
                EXPECT_TRUE(item.separator);
                continue;
            }
            EXPECT_FALSE(item.separator);
            EXPECT_EQ(item.submenu, nullptr);
            EXPECT_EQ(item.id, items[i].id);
            EXPECT_EQ(item.text, items[i].text);
        }
    }
}

// Collects the ids of all non-separator items in menu order across all pop-ups and compares them
// with MenuBarCommands(), so both order and membership must match.
TEST(BrowserMenuResource, MenuOrderMatchesTheRulesListAndIdsAreUnique) {
    ScopedMenu menu = LoadBrowserMenu();
    ASSERT_TRUE(menu);
    std::vector<int> ids;
    for (int p = 0; p < GetMenuItemCount(menu.get()); ++p) {
        // A top-level entry that is not a pop-up gives null here, and the assertion stops the
        // test.
        HMENU sub = GetSubMenu(menu.get(), p);
        ASSERT_NE(sub, nullptr);
        for (int i = 0; i < GetMenuItemCount(sub); ++i) {
            const LoadedItem item = ReadItem(sub, i);
            if (!item.separator) ids.push_back(item.id);
        }
    }
    EXPECT_EQ(ids, MenuBarCommands());
    // A set of the ids has the same size as the vector only if no id repeats.
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), ids.size());
    for (int id : ids) {
        // Clear of the viewer's commands (300..318) and the browser's child-window ids (2001..2022).
        EXPECT_FALSE(id >= 300 && id <= 318) << id;
        EXPECT_FALSE(id >= 2001 && id <= 2022) << id;
    }
    // Commands only the context menu offers are not on the menu bar.
    for (int contextOnly : {IDM_EDIT_VIDEO, IDM_TORRENT_CONTENTS, IDM_OPEN_MODEL})
        EXPECT_EQ(std::count(ids.begin(), ids.end(), contextOnly), 0) << contextOnly;
}

// Sorting both lists by (virt, key, cmd) makes the comparison independent of table order. The
// per-field checks show which part differs at index i.
TEST(BrowserMenuResource, AcceleratorTableIsExactlyTheCommandTable) {
    std::vector<Accel> loaded = LoadAccelerators();
    ASSERT_FALSE(loaded.empty()) << "accelerator table 2 missing";
    std::vector<Accel> expected = ExpectedAccelerators();
    std::sort(loaded.begin(), loaded.end());
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(loaded.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(loaded[i].virt, expected[i].virt) << i;
        EXPECT_EQ(loaded[i].key, expected[i].key) << i;
        EXPECT_EQ(loaded[i].cmd, expected[i].cmd) << i;
    }
}

// Every shortcut written after a tab in a menu text must exist in the loaded table. In reverse,
// every loaded command must belong to some item that shows a shortcut.
TEST(BrowserMenuResource, ShortcutShownInEachMenuTextIsTheOneThatWorks) {
    ScopedMenu menu = LoadBrowserMenu();
    ASSERT_TRUE(menu);
    const std::vector<Accel> loaded = LoadAccelerators();
    std::set<int> commandsWithShortcutText;
    for (int p = 0; p < GetMenuItemCount(menu.get()); ++p) {
        HMENU sub = GetSubMenu(menu.get(), p);
        for (int i = 0; i < GetMenuItemCount(sub); ++i) {
            const LoadedItem item = ReadItem(sub, i);
            const size_t tab = item.text.find(L'\t');
            // Items with no tab promise no shortcut and are skipped; separators have empty text,
            // so they never contain one.
            if (item.separator || tab == std::wstring::npos) continue;
            const std::wstring shortcut = item.text.substr(tab + 1);
            // Enter belongs to the list and Alt+F4 to the system: shown, but not in the table.
            if (item.id == IDM_FULL_SCREEN || item.id == IDM_EXIT) {
                EXPECT_TRUE(std::none_of(loaded.begin(), loaded.end(),
                                         [&](const Accel& a) { return a.cmd == item.id; }));
                continue;
            }
            // Recorded before the lookup so the closing loop can check that each loaded command
            // appears in exactly one shortcut-bearing item.
            commandsWithShortcutText.insert(item.id);
            const Accel promised = AccelFromShortcutText(shortcut, item.id);
            EXPECT_NE(std::find(loaded.begin(), loaded.end(), promised), loaded.end())
                << "no accelerator for item " << item.id;
        }
    }
    // And no key works silently without the menu telling about it.
    for (const Accel& a : loaded) EXPECT_EQ(commandsWithShortcutText.count(a.cmd), 1u) << a.cmd;
}
