// The folder tree in a real top-level window on the test desktop, over real folders in the
// temporary folder. The host window passes the tree's notifications on as the browser does.
#include "main-program/browser/folder_tree.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <memory>
#include <string>
#include <vector>

#include "common/com_init.h"
#include "common/path_text.h"
#include "common/settings.h"
#include "tests/support/test_paths.h"
#include "tests/support/window_driver.h"

namespace {

// Window class of the host window, registered once for the suite.
constexpr const wchar_t* kHostClass = L"ZAVGlimraTreeTestHost";

// Declared ahead so HostProc can cast the window's user data to it before the class is defined.
class FolderTreeTest;

// Declared before the fixture, whose SetUpTestSuite installs it as the host class's window
// procedure.
LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The temporary folder by its long name, as the tree spells the folders it lists.
std::wstring LongPath(const std::wstring& path) {
    wchar_t buffer[1024];
    // Expands short 8.3 parts of the temporary path so that root_ matches the paths the tree
    // builds. If the call fails or the result would not fit in 1024 characters, the path is kept
    // as given.
    const DWORD n = GetLongPathNameW(path.c_str(), buffer, 1024);
    return (n > 0 && n < 1024) ? std::wstring(buffer, n) : path;
}

bool MakeFolder(const std::wstring& path) { return CreateDirectoryW(path.c_str(), nullptr) != FALSE; }

bool MakeHiddenFolder(const std::wstring& path) {
    // Fails unless the hidden attribute is really present afterwards, so tests relying on hidden
    // folders cannot pass by accident.
    if (!MakeFolder(path) || !SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN)) return false;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN);
}

bool MakeFile(const std::wstring& path) {
    // CREATE_NEW makes a second create of the same file fail.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

// Returns the shell's path for a known folder, or an empty string on failure. CoTaskMemFree is
// called in every case and accepts a null pointer.
std::wstring KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR raw = nullptr;
    std::wstring path;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &raw)) && raw) path = raw;
    CoTaskMemFree(raw);
    return path;
}

std::vector<std::wstring> DriveRoots() {
    wchar_t buffer[512] = {};
    std::vector<std::wstring> roots;
    const DWORD n = GetLogicalDriveStringsW(512, buffer);
    // Lists every logical drive, of any type. A zero result is a failure, and a result of 512 or
    // more is the size the list would need; both give no roots.
    if (n == 0 || n >= 512) return roots;
    for (const wchar_t* p = buffer; *p; p += wcslen(p) + 1) roots.emplace_back(p);
    return roots;
}

class FolderTreeTest : public ::testing::Test {
protected:
    // Registers the host class once for the whole suite. A failed registration is not checked
    // here; CreateWindowExW in SetUp then fails instead and the test stops on its assertion.
    static void SetUpTestSuite() {
        WNDCLASSEXW wc{sizeof(wc)};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kHostClass;
        RegisterClassExW(&wc);
    }

    void SetUp() override {
        // Starts each test from default settings, since the tree reads them, for example
        // ShowHiddenFiles when it fills a node.
        GetSettings() = Settings{};
        host_ = CreateWindowExW(0, kHostClass, L"Дерево папок", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 520, 720,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(host_, nullptr);
        // Set only after creation, so a WM_NOTIFY sent while the window is being built finds no
        // pointer and HostProc drops it.
        SetWindowLongPtrW(host_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        // The last argument is a DPI. At 96, items are 24 pixels high, and SetDpi scales this as
        // 24 × dpi / 96, giving 36 at 144 and 48 at 192.
        ASSERT_TRUE(tree_.Create(host_, kFolderTreeId, 96));
        RECT client{};
        GetClientRect(host_, &client);
        // Makes the tree fill the host's client area, so the items and points the tests use fall
        // inside it.
        MoveWindow(tree_.hwnd(), 0, 0, client.right, client.bottom, TRUE);
        root_ = LongPath(temp_.path());
    }

    void TearDown() override {
        // The tree window goes with its host; its deletions still reach the component.
        if (host_) DestroyWindow(host_);
        host_ = nullptr;
        // Destroying the host deletes every tree item, and by then the component must have freed
        // the record of each one.
        EXPECT_EQ(tree_.RecordCount(), 0u);
        // Resets again so settings changed by a test do not carry into whatever runs next.
        GetSettings() = Settings{};
    }

public:
    // Called from HostProc for each notification. Whatever path OnNotify returns as a navigation
    // is recorded, so tests can check both that a navigation happened and that none did.
    void Notify(const NMHDR& header) {
        if (auto path = tree_.OnNotify(header)) navigations_.push_back(*path);
    }

protected:
    HWND tree() const { return tree_.hwnd(); }

    std::vector<HTREEITEM> Children(HTREEITEM parent) const {
        std::vector<HTREEITEM> items;
        // Top-level items have no parent item, so TVI_ROOT is answered with the first root instead
        // of a child lookup.
        HTREEITEM child = parent == TVI_ROOT ? TreeView_GetRoot(tree()) : TreeView_GetChild(tree(), parent);
        for (; child; child = TreeView_GetNextSibling(tree(), child)) items.push_back(child);
        return items;
    }

    std::wstring Text(HTREEITEM item) const {
        // Text longer than 511 characters would come back cut short.
        wchar_t buffer[512] = {};
        TVITEMW tv{};
        tv.mask = TVIF_HANDLE | TVIF_TEXT;
        tv.hItem = item;
        tv.pszText = buffer;
        tv.cchTextMax = 512;
        TreeView_GetItem(tree(), &tv);
        return buffer;
    }

    std::vector<std::wstring> ChildTexts(HTREEITEM parent) const {
        std::vector<std::wstring> texts;
        for (HTREEITEM child : Children(parent)) texts.push_back(Text(child));
        return texts;
    }

    int ButtonCount(HTREEITEM item) const {
        TVITEMW tv{};
        tv.mask = TVIF_HANDLE | TVIF_CHILDREN;
        tv.hItem = item;
        TreeView_GetItem(tree(), &tv);
        // The control's child flag: 1 shows an expand button and 0 shows none, whether or not
        // child items exist yet.
        return tv.cChildren;
    }

    int Image(HTREEITEM item) const {
        TVITEMW tv{};
        tv.mask = TVIF_HANDLE | TVIF_IMAGE;
        tv.hItem = item;
        TreeView_GetItem(tree(), &tv);
        return tv.iImage;
    }

    bool Expanded(HTREEITEM item) const { return (TreeView_GetItemState(tree(), item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0; }

    // The record the control holds for a node, read back through the control (its item data).
    const TreeNodeData* DataOf(HTREEITEM item) const {
        TVITEMW tv{};
        tv.mask = TVIF_HANDLE | TVIF_PARAM;
        tv.hItem = item;
        if (!item || !TreeView_GetItem(tree(), &tv)) return nullptr;
        // The record belongs to the component, not to the test; the pointer is valid only while
        // the item exists.
        return reinterpret_cast<const TreeNodeData*>(tv.lParam);
    }

    std::wstring PathOf(HTREEITEM item) const {
        const TreeNodeData* data = DataOf(item);
        return data ? data->path : L"<none>";
    }

    // The folder of the node the control shows as selected.
    std::wstring SelectedPath() const { return PathOf(TreeView_GetSelection(tree())); }

    HTREEITEM ChildNamed(HTREEITEM parent, const std::wstring& text) const {
        for (HTREEITEM child : Children(parent)) {
            // Matches the display text exactly, case included.
            if (Text(child) == text) return child;
        }
        return nullptr;
    }

    size_t NodeCount() const {
        // Walks every item depth-first with an explicit stack. Compared with RecordCount, it shows
        // whether there is exactly one record per item.
        size_t count = 0;
        std::vector<HTREEITEM> pending = Children(TVI_ROOT);
        while (!pending.empty()) {
            HTREEITEM item = pending.back();
            pending.pop_back();
            ++count;
            for (HTREEITEM child : Children(item)) pending.push_back(child);
        }
        return count;
    }

    // The user opening a node: the control reports the expansion to the host, which passes it on.
    void ExpandByUser(HTREEITEM item) { TreeView_Expand(tree(), item, TVE_EXPAND); }

    // A folder of sub-folders whose names sort differently by plain and by logical comparison,
    // with every kind of child the filling rules distinguish.
    void MakeSampleFolders() {
        // The names differ in sort order: Img1, img2 and img10 sort differently as plain text, and
        // b comes before them all. leaf holds only a file, onlyhidden only a hidden folder and
        // parent a visible one, while secret is itself hidden with a visible child.
        for (const wchar_t* name : {L"img10", L"b", L"img2", L"Img1", L"leaf", L"onlyhidden", L"parent"}) {
            ASSERT_TRUE(MakeFolder(Path(name)));
        }
        ASSERT_TRUE(MakeFolder(Path(L"parent\\inner")));
        ASSERT_TRUE(MakeFile(Path(L"leaf\\note.txt")));
        ASSERT_TRUE(MakeFile(Path(L"file.txt")));
        ASSERT_TRUE(MakeHiddenFolder(Path(L"onlyhidden\\h")));
        ASSERT_TRUE(MakeHiddenFolder(Path(L"secret")));
        ASSERT_TRUE(MakeFolder(Path(L"secret\\deep")));
    }

    std::wstring Path(const std::wstring& relative) const { return root_ + L"\\" + relative; }

    // Declared first, so it is constructed before and destroyed after every other member.
    ScopedComInit com_{COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE};
    TempFolder temp_;
    std::wstring root_;
    FolderTree tree_;
    HWND host_ = nullptr;
    // Paths of navigations in the order OnNotify reported them.
    std::vector<std::wstring> navigations_;
};

LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NOTIFY) {
        // Windows of this class without a stored pointer, such as the host before SetUp stores it,
        // get no forwarding.
        if (auto* test = reinterpret_cast<FolderTreeTest*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
            test->Notify(*reinterpret_cast<const NMHDR*>(lParam));
        }
        // Every notification gets 0, which lets the control go ahead with its default handling,
        // such as allowing expansions and selection changes.
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(FolderTreeTest, ControlHasTheBrowsersStylesHeightAndIcons) {
    wchar_t className[64] = {};
    GetClassNameW(tree(), className, 64);
    EXPECT_STREQ(className, L"SysTreeView32");
    EXPECT_EQ(GetDlgCtrlID(tree()), 2001);
    const LONG_PTR style = GetWindowLongPtrW(tree(), GWL_STYLE);
    // Each bit is checked on its own, so a failure names the missing one.
    const LONG_PTR bits[] = {TVS_HASBUTTONS, TVS_SHOWSELALWAYS, TVS_TRACKSELECT, TVS_FULLROWSELECT, WS_TABSTOP, WS_CHILD};
    for (LONG_PTR bit : bits) {
        EXPECT_EQ(style & bit, bit) << std::hex << bit;
    }
    EXPECT_EQ(TreeView_GetItemHeight(tree()), 24);
    tree_.SetDpi(144);
    EXPECT_EQ(TreeView_GetItemHeight(tree()), 36);
    tree_.SetDpi(192);
    EXPECT_EQ(TreeView_GetItemHeight(tree()), 48);
    // An image list must be attached, since each root's image index is checked later.
    EXPECT_NE(TreeView_GetImageList(tree(), TVSIL_NORMAL), nullptr);
}

TEST_F(FolderTreeTest, RootsComeInOrderAndTheComputerShowsItsDrives) {
    tree_.InsertRoots();
    const std::vector<HTREEITEM> roots = Children(TVI_ROOT);
    // The four known folders, then the computer, in this fixed order and spelling.
    EXPECT_EQ(ChildTexts(TVI_ROOT),
              (std::vector<std::wstring>{L"Рабочий стол", L"Документы", L"Изображения", L"Загрузки", L"Этот компьютер"}));
    ASSERT_EQ(roots.size(), 5u);
    const std::wstring known[] = {KnownFolder(FOLDERID_Desktop), KnownFolder(FOLDERID_Documents),
                                  KnownFolder(FOLDERID_Pictures), KnownFolder(FOLDERID_Downloads)};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(PathOf(roots[i]), known[i]);
        // Known folders are not read at insertion: they show a button and stay unfilled until
        // opened.
        EXPECT_EQ(ButtonCount(roots[i]), 1) << "known folders offer to expand until opened";
        EXPECT_FALSE(DataOf(roots[i])->filled);
        EXPECT_GE(Image(roots[i]), 0);
    }

    HTREEITEM computer = roots[4];
    const TreeNodeData* data = DataOf(computer);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->isComputer);
    EXPECT_TRUE(data->path.empty());
    // The computer node is filled and expanded at once, its children being the drives.
    EXPECT_TRUE(data->filled);
    EXPECT_TRUE(Expanded(computer));

    // The drives in the system's order, each by its root with its backslash and a shell name.
    const std::vector<std::wstring> expected = DriveRoots();
    ASSERT_FALSE(expected.empty());
    const std::vector<HTREEITEM> drives = Children(computer);
    // The drive list takes every type, so the counts must match one to one.
    ASSERT_EQ(drives.size(), expected.size());
    for (size_t i = 0; i < drives.size(); ++i) {
        EXPECT_EQ(PathOf(drives[i]), expected[i]);
        EXPECT_FALSE(Text(drives[i]).empty());
        // Every drive shows a button before it is read.
        EXPECT_EQ(ButtonCount(drives[i]), 1);
    }
    // After InsertRoots there is exactly one record per item.
    EXPECT_EQ(tree_.RecordCount(), NodeCount());
}

TEST_F(FolderTreeTest, ExpansionFillsSubFoldersInLogicalOrderWithButtonsOnlyWhereNeeded) {
    MakeSampleFolders();
    struct Case {
        bool showHidden;
        std::vector<std::wstring> texts;
        std::vector<int> buttons;
    };
    // With hidden entries left out, onlyhidden has no visible sub-folder and so no button, and
    // secret is absent. With them shown, onlyhidden gets its button and secret appears last with
    // one. leaf never has a button, holding only a file, and parent always has one.
    const Case cases[] = {
        {false, {L"b", L"Img1", L"img2", L"img10", L"leaf", L"onlyhidden", L"parent"}, {0, 0, 0, 0, 0, 0, 1}},
        {true, {L"b", L"Img1", L"img2", L"img10", L"leaf", L"onlyhidden", L"parent", L"secret"}, {0, 0, 0, 0, 0, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.showHidden ? "hidden shown" : "hidden left out");
        // Settings are read when the node is filled, so setting them before insertion is enough.
        GetSettings().ShowHiddenFiles = c.showHidden;
        HTREEITEM node = tree_.InsertNode(TVI_ROOT, L"Проба", root_, false, true);
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(Children(node).empty()) << "nothing is read before the node is opened";

        ExpandByUser(node);
        EXPECT_TRUE(DataOf(node)->filled);
        EXPECT_EQ(ChildTexts(node), c.texts);
        const std::vector<HTREEITEM> children = Children(node);
        ASSERT_EQ(children.size(), c.buttons.size());
        for (size_t i = 0; i < children.size(); ++i) {
            EXPECT_EQ(ButtonCount(children[i]), c.buttons[i]) << Text(children[i]);
            EXPECT_EQ(PathOf(children[i]), root_ + L"\\" + c.texts[i]);
            // Only the children are listed; their own sub-folders are not read yet.
            EXPECT_FALSE(DataOf(children[i])->filled);
        }

        // Collapsing keeps the children; opening again adds nothing.
        TreeView_Expand(tree(), node, TVE_COLLAPSE);
        ExpandByUser(node);
        EXPECT_EQ(Children(node).size(), c.texts.size());
        EXPECT_EQ(tree_.RecordCount(), NodeCount());
        // Removing the node lets the next case insert a fresh one under the new setting.
        TreeView_DeleteItem(tree(), node);
        EXPECT_EQ(tree_.RecordCount(), 0u) << "deleting a node frees its records and its children's";
    }
}

TEST_F(FolderTreeTest, ANodeWithoutSubFoldersLosesItsButtonWhenOpened) {
    ASSERT_TRUE(MakeFolder(Path(L"empty")));
    ASSERT_TRUE(MakeFile(Path(L"empty\\only-a-file.txt")));
    HTREEITEM empty = tree_.InsertNode(TVI_ROOT, L"Пустая", Path(L"empty"), false, true);
    // A folder that was never created, given a button like any other node.
    HTREEITEM missing = tree_.InsertNode(TVI_ROOT, L"Нет такой", Path(L"missing"), false, true);
    EXPECT_EQ(ButtonCount(empty), 1);
    ExpandByUser(empty);
    ExpandByUser(missing);
    // Opening a folder that holds only a file removes its button.
    EXPECT_EQ(ButtonCount(empty), 0);
    EXPECT_TRUE(Children(empty).empty());
    EXPECT_EQ(ButtonCount(missing), 0) << "an unreadable folder has nothing to open onto";
    EXPECT_TRUE(Children(missing).empty());
}

TEST_F(FolderTreeTest, FindNodeLooksAtUpperLevelsFirstAndIgnoresCase) {
    MakeSampleFolders();
    HTREEITEM top = tree_.InsertNode(TVI_ROOT, L"Проба", root_, false, true);
    ExpandByUser(top);
    HTREEITEM parent = ChildNamed(top, L"parent");
    ASSERT_NE(parent, nullptr);
    ExpandByUser(parent);
    HTREEITEM inner = ChildNamed(parent, L"inner");
    ASSERT_NE(inner, nullptr);
    // The same folder again as a root of its own, inserted after the deep node.
    HTREEITEM innerRoot = tree_.InsertNode(TVI_ROOT, L"inner", Path(L"parent\\inner"), false, false);

    // The root-level copy wins even though it was inserted later, because upper levels are
    // searched first; differences in case do not matter.
    EXPECT_EQ(tree_.FindNode(Path(L"parent\\inner")), innerRoot);
    EXPECT_EQ(tree_.FindNode(Path(L"PARENT\\Inner")), innerRoot);
    EXPECT_EQ(tree_.FindNode(Path(L"Parent")), parent);
    EXPECT_EQ(tree_.FindNode(root_), top);
    EXPECT_EQ(tree_.FindNode(Path(L"secret")), nullptr) << "hidden and never inserted";
    EXPECT_EQ(tree_.FindNode(Path(L"nowhere")), nullptr);
}

TEST_F(FolderTreeTest, SyncTreeOpensTheWayFromTheDriveAndSelectsWithoutNavigating) {
    MakeSampleFolders();
    ASSERT_TRUE(MakeFolder(Path(L"parent\\inner\\Глубже")));
    tree_.InsertRoots();
    // The way down starts from a drive, so the temp folder must be a drive path such as "C:\…".
    ASSERT_EQ(root_.substr(1, 2), L":\\");

    const std::wstring deep = Path(L"parent\\inner\\Глубже");
    // Opens each level from the computer down, reading folders as needed, and then selects the
    // target.
    tree_.SyncTree(deep);
    HTREEITEM selected = TreeView_GetSelection(tree());
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(PathOf(selected), deep);
    EXPECT_EQ(SelectedPath(), deep);
    EXPECT_TRUE(navigations_.empty()) << "following a navigation must not navigate again";

    // Every node from "Этот компьютер" down to the parent of the target is open, and the way
    // down is the drive, then one folder per part of the path.
    std::vector<std::wstring> way;
    for (HTREEITEM up = TreeView_GetParent(tree(), selected); up; up = TreeView_GetParent(tree(), up)) {
        EXPECT_TRUE(Expanded(up)) << PathOf(up);
        way.insert(way.begin(), PathOf(up));
    }
    ASSERT_GE(way.size(), 3u);
    EXPECT_EQ(way[0], L"") << "the way starts at the computer";
    // The drive's root with its backslash, for example "C:\", taken from root_.
    EXPECT_EQ(way[1], root_.substr(0, 3));
    EXPECT_EQ(way.back(), Path(L"parent\\inner"));
    EXPECT_FALSE(Expanded(selected)) << "the target itself is only selected";

    // Paths differing only in case, with a trailing backslash, reach the same node.
    HTREEITEM parent = tree_.FindNode(Path(L"parent"));
    // Both a change of case and a trailing backslash.
    tree_.SyncTree(Path(L"PARENT\\"));
    EXPECT_EQ(TreeView_GetSelection(tree()), parent);

    // What cannot be followed leaves the selection where it is.
    for (const std::wstring& path : {Path(L"nowhere\\at\\all"), Path(L"secret\\deep"), std::wstring(L"\\\\server\\share"),
                                     std::wstring(L"relative\\folder"), std::wstring()}) {
        // None of these can be followed: missing folders, a folder under the hidden secret folder,
        // a UNC share, a relative path and an empty one.
        tree_.SyncTree(path);
        EXPECT_EQ(TreeView_GetSelection(tree()), parent) << path;
    }
    EXPECT_TRUE(navigations_.empty());
}

TEST_F(FolderTreeTest, UserSelectionNavigatesExceptOnTheComputer) {
    MakeSampleFolders();
    tree_.InsertRoots();
    // The computer is the last root, and Pictures the third.
    HTREEITEM computer = Children(TVI_ROOT).back();
    HTREEITEM drive = Children(computer).front();
    HTREEITEM pictures = Children(TVI_ROOT)[2];

    // Selecting a drive, then the computer, then Pictures gives two navigations; the computer is
    // skipped.
    TreeView_SelectItem(tree(), drive);
    TreeView_SelectItem(tree(), computer);
    TreeView_SelectItem(tree(), pictures);
    EXPECT_EQ(navigations_, (std::vector<std::wstring>{PathOf(drive), KnownFolder(FOLDERID_Pictures)}));

    // SyncTree selects without navigating, while the user selection that follows does navigate.
    tree_.SyncTree(Path(L"img2"));
    EXPECT_EQ(navigations_.size(), 2u);
    TreeView_SelectItem(tree(), tree_.FindNode(Path(L"parent")));
    ASSERT_EQ(navigations_.size(), 3u);
    EXPECT_EQ(navigations_.back(), Path(L"parent"));
}

TEST_F(FolderTreeTest, ClickingANodeNavigatesAndPathAtPointNamesIt) {
    MakeSampleFolders();
    HTREEITEM top = tree_.InsertNode(TVI_ROOT, L"Проба", root_, false, true);
    ExpandByUser(top);
    HTREEITEM img2 = ChildNamed(top, L"img2");
    ASSERT_NE(img2, nullptr);
    RECT rect{};
    // TRUE asks for the text's rectangle only, so its centre lies on the label.
    ASSERT_TRUE(TreeView_GetItemRect(tree(), img2, &rect, TRUE));
    POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    POINT screen = centre;
    // PathAtPoint takes screen coordinates.
    ClientToScreen(tree(), &screen);
    EXPECT_EQ(tree_.PathAtPoint(screen), Path(L"img2"));
    // A point far below the items names no folder.
    POINT below{centre.x, 700};
    ClientToScreen(tree(), &below);
    EXPECT_EQ(tree_.PathAtPoint(below), L"");

    // The control watches the queue for the button's release before it takes a press as a
    // click rather than the start of a drag, so the release is queued first.
    PostMessageW(tree(), WM_LBUTTONUP, 0, MAKELPARAM(centre.x, centre.y));
    SendMessageW(tree(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(centre.x, centre.y));
    // Lets the queued release and the messages that follow it be handled.
    PumpFor(50);
    EXPECT_EQ(navigations_, (std::vector<std::wstring>{Path(L"img2")}));
}

TEST_F(FolderTreeTest, RebuildNodeFollowsAddedAndRemovedSubFolders) {
    MakeSampleFolders();
    HTREEITEM top = tree_.InsertNode(TVI_ROOT, L"Проба", root_, false, true);
    ExpandByUser(top);
    // The user selection records one navigation, which later rebuilds must not add to.
    TreeView_SelectItem(tree(), ChildNamed(top, L"img10"));
    ASSERT_EQ(navigations_.size(), 1u);

    ASSERT_TRUE(MakeFolder(Path(L"img3")));
    ASSERT_TRUE(MakeFolder(Path(L"img3\\x")));
    ASSERT_TRUE(RemoveDirectoryW(Path(L"b").c_str()));
    tree_.RebuildNode(Path(L"PROBA-is-not-a-path"));  // unknown: nothing happens
    // Re-reads root_: img3 enters between img2 and img10, b leaves, and the node stays expanded.
    tree_.RebuildNode(root_);
    EXPECT_EQ(ChildTexts(top),
              (std::vector<std::wstring>{L"Img1", L"img2", L"img3", L"img10", L"leaf", L"onlyhidden", L"parent"}));
    EXPECT_TRUE(Expanded(top));
    // img3 holds the sub-folder x, so it gets a button.
    EXPECT_EQ(ButtonCount(ChildNamed(top, L"img3")), 1);
    EXPECT_EQ(SelectedPath(), Path(L"img10")) << "the selected folder is still selected";
    EXPECT_EQ(tree_.RecordCount(), NodeCount());

    // The selected folder itself goes: the selection falls back to the rebuilt node, quietly.
    ASSERT_TRUE(RemoveDirectoryW(Path(L"img10").c_str()));
    tree_.RebuildNode(root_);
    EXPECT_EQ(ChildNamed(top, L"img10"), nullptr);
    EXPECT_EQ(TreeView_GetSelection(tree()), top);
    EXPECT_EQ(navigations_.size(), 1u) << "a rebuild never navigates";
    EXPECT_EQ(tree_.RecordCount(), NodeCount());

    // A collapsed node stays collapsed, and a folder that loses its last sub-folder its button.
    TreeView_Expand(tree(), top, TVE_COLLAPSE);
    // parent loses its only sub-folder; opening it then shows it empty.
    ASSERT_TRUE(RemoveDirectoryW(Path(L"parent\\inner").c_str()));
    HTREEITEM parent = ChildNamed(top, L"parent");
    ExpandByUser(parent);
    EXPECT_EQ(ButtonCount(parent), 0);
    tree_.RebuildNode(root_);
    // A rebuild does not reopen a node the user closed.
    EXPECT_FALSE(Expanded(top));
    // The rebuilt parent reads its folder again and gets no button.
    EXPECT_EQ(ButtonCount(ChildNamed(top, L"parent")), 0);
}

TEST_F(FolderTreeTest, RebuildGivesANeverOpenedLeafItsButtonWhenItGetsASubFolder) {
    MakeSampleFolders();
    HTREEITEM top = tree_.InsertNode(TVI_ROOT, L"Проба", root_, false, true);
    ExpandByUser(top);
    HTREEITEM leaf = ChildNamed(top, L"leaf");
    // leaf holds only a file, so it starts without a button.
    ASSERT_EQ(ButtonCount(leaf), 0);
    ASSERT_TRUE(MakeFolder(Path(L"leaf\\Новая папка")));
    // Rebuilds the leaf itself, which was never opened.
    tree_.RebuildNode(Path(L"leaf"));
    EXPECT_EQ(ButtonCount(leaf), 1);
    ExpandByUser(leaf);
    EXPECT_EQ(ChildTexts(leaf), (std::vector<std::wstring>{L"Новая папка"}));
}

TEST_F(FolderTreeTest, CutMarksFollowTheCutList) {
    MakeSampleFolders();
    HTREEITEM top = tree_.InsertNode(TVI_ROOT, L"Проба", root_, false, true);
    ExpandByUser(top);
    auto cut = [&](const wchar_t* name) {
        return (TreeView_GetItemState(tree(), ChildNamed(top, name), TVIS_CUT) & TVIS_CUT) != 0;
    };
    // Path(L"B") marks b, because cut paths are matched ignoring case.
    tree_.SetCutPaths({Path(L"B"), Path(L"leaf")});
    EXPECT_TRUE(cut(L"b"));
    EXPECT_TRUE(cut(L"leaf"));
    EXPECT_FALSE(cut(L"img2"));
    // A new list replaces the old one, and marks not in it are cleared.
    tree_.SetCutPaths({Path(L"img2")});
    EXPECT_FALSE(cut(L"b"));
    EXPECT_FALSE(cut(L"leaf"));
    EXPECT_TRUE(cut(L"img2"));
    // A node inserted again by a rebuild keeps its mark.
    tree_.RebuildNode(root_);
    EXPECT_TRUE(cut(L"img2"));
}

}  // namespace
