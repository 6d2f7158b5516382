// The window base: real windows of a class derived from it, their child controls and components.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "common/window_base.h"
#include "tests/support/window_driver.h"

namespace {

constexpr const wchar_t* kProbeClass = L"ZAVWindowBaseProbe";
constexpr UINT WM_PROBE_PING = WM_APP + 7;
constexpr int kButtonId = 501;
constexpr int kListId = 502;
constexpr int kOtherButtonId = 503;

// A window of the test's own class; counts live objects and records what reaches it.
class ProbeWindow : public WindowBase {
public:
    static int live;

    explicit ProbeWindow(Ownership ownership = Ownership::Detach, bool refuseCreate = false)
        : WindowBase(ownership), refuseCreate_(refuseCreate) {
        ++live;
    }
    ~ProbeWindow() override { --live; }

    HWND Create(HWND parent = nullptr) {
        WindowClassSpec spec;
        spec.name = kProbeClass;
        spec.background = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        if (!RegisterClassOnce(spec)) return nullptr;
        DWORD style = parent ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPEDWINDOW | WS_VISIBLE;
        return CreateFor(kProbeClass, 0, L"Проба", style, 60, 60, 400, 300, parent, 0);
    }

    std::vector<UINT> commands;  // ids of WM_COMMAND that reached HandleMessage
    std::vector<UINT> notifies;  // codes of WM_NOTIFY that reached HandleMessage
    HWND handleAtCreate = nullptr;
    int pings = 0;
    SIZE resized{-1, -1};

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        switch (msg) {
            case WM_CREATE:
                handleAtCreate = Handle();
                return refuseCreate_ ? -1 : 0;
            case WM_PROBE_PING:
                ++pings;
                return 42;
            case WM_COMMAND:
                commands.push_back(LOWORD(wParam));
                return 0;
            case WM_NOTIFY:
                notifies.push_back(reinterpret_cast<const NMHDR*>(lParam)->code);
                return 0;
            default:
                return WindowBase::HandleMessage(msg, wParam, lParam);
        }
    }
    void OnResize(int width, int height) override { resized = {width, height}; }

private:
    bool refuseCreate_;
};
int ProbeWindow::live = 0;

// A component owning a button and a list view made on its host.
class ProbeComponent : public WindowComponent {
public:
    void Create(HWND parent) {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        button = CreateWindowExW(0, L"BUTTON", L"Нажать", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 100, 30,
                                 parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonId)), instance, nullptr);
        list = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_EDITLABELS, 10, 50, 300,
                               150, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), instance, nullptr);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = 200;
        column.pszText = const_cast<wchar_t*>(L"Имя");
        ListView_InsertColumn(list, 0, &column);
        for (int i = 0; i < 3; ++i) {
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = i;
            item.pszText = const_cast<wchar_t*>(L"строка");
            ListView_InsertItem(list, &item);
        }
        joined = JoinHost(parent);
    }

    bool OwnsControl(HWND control) const override { return control == button || control == list; }
    bool OnControlCommand(int id, int code, HWND control, LRESULT& result) override {
        clicks.push_back({id, code});
        EXPECT_EQ(control, button);
        result = 0;
        return true;
    }
    bool OnControlNotify(const NMHDR& header, LRESULT& result) override {
        EXPECT_EQ(header.hwndFrom, list);
        if (header.code == LVN_ITEMCHANGED) {
            const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
            if (change.uNewState & LVIS_SELECTED) selectedRows.push_back(change.iItem);
            return true;
        }
        if (header.code == LVN_BEGINLABELEDITW) {
            ++editRefusals;
            result = TRUE;  // refuses the label editor: the answer must reach the control
            return true;
        }
        return false;  // the rest goes on to the window
    }

    using WindowComponent::LeaveHost;

    HWND button = nullptr;
    HWND list = nullptr;
    bool joined = false;
    std::vector<std::pair<int, int>> clicks;
    std::vector<int> selectedRows;
    int editRefusals = 0;
};

class WindowBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&icc);
        ProbeWindow::live = 0;
    }
};

}  // namespace

TEST_F(WindowBaseTest, TheObjectReceivesItsWindowsMessagesFromCreationOn) {
    ProbeWindow probe;
    HWND hwnd = probe.Create();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(probe.Handle(), hwnd);
    EXPECT_EQ(probe.handleAtCreate, hwnd);  // bound before WM_CREATE
    EXPECT_EQ(WindowBase::FromHandle(hwnd), &probe);
    EXPECT_EQ(SendMessageW(hwnd, WM_PROBE_PING, 0, 0), 42);
    EXPECT_EQ(probe.pings, 1);

    SetWindowPos(hwnd, nullptr, 0, 0, 500, 360, SWP_NOMOVE | SWP_NOZORDER);
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(probe.resized.cx, client.right);
    EXPECT_EQ(probe.resized.cy, client.bottom);
    // Messages left to the base reach the system's default: the title set through it reads back.
    SetWindowTextW(hwnd, L"Другой заголовок");
    EXPECT_EQ(WindowText(hwnd), L"Другой заголовок");

    // Another program's window, or a control, is no WindowBase.
    HWND stranger = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, hwnd, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(stranger, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&probe));
    EXPECT_EQ(WindowBase::FromHandle(stranger), nullptr);
    EXPECT_EQ(WindowBase::FromHandle(nullptr), nullptr);
    DestroyWindow(hwnd);
}

TEST_F(WindowBaseTest, DpiIsTheWindowsAndNeverZero) {
    ProbeWindow probe;
    HWND hwnd = probe.Create();
    ASSERT_NE(hwnd, nullptr);
    UINT expected = GetDpiForWindow(hwnd);
    EXPECT_EQ(probe.Dpi(), expected ? expected : 96u);
    EXPECT_GE(probe.Dpi(), 96u);
    HDC screen = GetDC(nullptr);
    UINT screenDpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(WindowBase::DpiOf(nullptr), screenDpi ? screenDpi : 96u);
    DestroyWindow(hwnd);
}

TEST_F(WindowBaseTest, TheClassIsRegisteredOnceForTwoWindows) {
    // Another class name than the other cases, so that this one sees the first registration.
    struct Twin : ProbeWindow {
        HWND CreateTwin() {
            WindowClassSpec spec;
            spec.name = L"ZAVWindowBaseTwin";
            if (!RegisterClassOnce(spec)) return nullptr;
            return CreateFor(spec.name, 0, L"", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, 0);
        }
    };
    size_t before = WindowBase::RegisteredClassCount();
    Twin first;
    Twin second;
    HWND a = first.CreateTwin();
    HWND b = second.CreateTwin();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(WindowBase::RegisteredClassCount(), before + 1);
    EXPECT_EQ(GetClassLongPtrW(a, GCW_ATOM), GetClassLongPtrW(b, GCW_ATOM));
    EXPECT_EQ(WindowBase::FromHandle(a), &first);
    EXPECT_EQ(WindowBase::FromHandle(b), &second);
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST_F(WindowBaseTest, AWindowOwnedObjectIsFreedWithItsWindowAndAHeldOneIsOnlyDetached) {
    auto* first = new ProbeWindow(WindowBase::Ownership::DeleteSelf);
    auto* second = new ProbeWindow(WindowBase::Ownership::DeleteSelf);
    HWND a = first->Create();
    HWND b = second->Create();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ProbeWindow::live, 2);
    DestroyWindow(a);
    EXPECT_EQ(ProbeWindow::live, 1);
    // A parent's destruction takes its children's objects too.
    auto* child = new ProbeWindow(WindowBase::Ownership::DeleteSelf);
    ASSERT_NE(child->Create(b), nullptr);
    EXPECT_EQ(ProbeWindow::live, 2);
    DestroyWindow(b);
    EXPECT_EQ(ProbeWindow::live, 0);

    {
        ProbeWindow held;
        HWND c = held.Create();
        DestroyWindow(c);
        EXPECT_EQ(ProbeWindow::live, 1);
        EXPECT_EQ(held.Handle(), nullptr);
        EXPECT_FALSE(IsWindow(c));
        // A holder that lets its object go first takes the window with it.
        auto early = std::make_unique<ProbeWindow>();
        HWND d = early->Create();
        early.reset();
        EXPECT_FALSE(IsWindow(d));
    }
    EXPECT_EQ(ProbeWindow::live, 0);
}

TEST_F(WindowBaseTest, AFailedCreationLeavesAWindowOwnedObjectToTheCaller) {
    auto* refused = new ProbeWindow(WindowBase::Ownership::DeleteSelf, true);
    EXPECT_EQ(refused->Create(), nullptr);
    EXPECT_EQ(ProbeWindow::live, 1);
    EXPECT_EQ(refused->Handle(), nullptr);
    delete refused;
    EXPECT_EQ(ProbeWindow::live, 0);
}

TEST_F(WindowBaseTest, ControlsReportToTheComponentThatJoinedTheirParent) {
    ProbeWindow probe;
    HWND hwnd = probe.Create();
    ASSERT_NE(hwnd, nullptr);
    ProbeComponent component;
    component.Create(hwnd);
    ASSERT_TRUE(component.joined);
    EXPECT_EQ(component.Host(), &probe);
    HWND other = CreateWindowExW(0, L"BUTTON", L"Другая", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 120, 10, 100, 30,
                                 hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kOtherButtonId)),
                                 GetModuleHandleW(nullptr), nullptr);

    // A click on the component's button goes to the component, not to the window.
    SendMessageW(component.button, BM_CLICK, 0, 0);
    ASSERT_EQ(component.clicks.size(), 1u);
    EXPECT_EQ(component.clicks[0], std::make_pair(kButtonId, static_cast<int>(BN_CLICKED)));
    EXPECT_TRUE(probe.commands.empty());
    // A button nobody joined for reaches the window, and so does a menu command (no control).
    SendMessageW(other, BM_CLICK, 0, 0);
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(77, 0), 0);
    EXPECT_EQ(probe.commands, (std::vector<UINT>{kOtherButtonId, 77}));
    EXPECT_EQ(component.clicks.size(), 1u);

    // The list view's own notifications: a selection change, handled by the component...
    ListView_SetItemState(component.list, 1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(component.selectedRows, std::vector<int>{1});
    // ...and the component's answer reaches the control: the label editor is refused.
    SetFocus(component.list);
    EXPECT_EQ(ListView_EditLabel(component.list, 0), nullptr);
    EXPECT_EQ(component.editRefusals, 1);
    for (UINT code : probe.notifies) {
        EXPECT_NE(code, static_cast<UINT>(LVN_ITEMCHANGED));
        EXPECT_NE(code, static_cast<UINT>(LVN_BEGINLABELEDITW));
    }

    // A component that left hears nothing more; the window does.
    component.LeaveHost();
    EXPECT_EQ(component.Host(), nullptr);
    SendMessageW(component.button, BM_CLICK, 0, 0);
    EXPECT_EQ(component.clicks.size(), 1u);
    EXPECT_EQ(probe.commands.back(), static_cast<UINT>(kButtonId));
    DestroyWindow(hwnd);
}

TEST_F(WindowBaseTest, AComponentOutlivingItsHostOrDyingFirstIsSafe) {
    auto probe = std::make_unique<ProbeWindow>();
    HWND hwnd = probe->Create();
    ASSERT_NE(hwnd, nullptr);
    {
        ProbeComponent early;
        early.Create(hwnd);
        ASSERT_EQ(early.Host(), probe.get());
    }
    // The component that died first was forgotten: the button it made reports to the window.
    HWND button = GetDlgItem(hwnd, kButtonId);
    ASSERT_NE(button, nullptr);
    SendMessageW(button, BM_CLICK, 0, 0);
    EXPECT_EQ(probe->commands, std::vector<UINT>{kButtonId});

    ProbeComponent late;
    late.Create(hwnd);
    EXPECT_EQ(late.Host(), probe.get());
    DestroyWindow(hwnd);
    EXPECT_EQ(late.Host(), nullptr);
    probe.reset();
    EXPECT_EQ(late.Host(), nullptr);

    // A parent that is not a WindowBase takes no components.
    HWND plain = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPED, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    ProbeComponent orphan;
    orphan.Create(plain);
    EXPECT_FALSE(orphan.joined);
    EXPECT_EQ(orphan.Host(), nullptr);
    DestroyWindow(plain);
}
