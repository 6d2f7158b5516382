#pragma once
// The plumbing every window of the programs shares, written once: the creation thunk that binds a
// window to its C++ object, one-time class registration, the window's DPI, and reflection of
// WM_NOTIFY and WM_COMMAND to the child components that own the sending controls.
//
// A window class derives from WindowBase, registers its class with RegisterClassOnce, creates
// its window with CreateFor and overrides HandleMessage (and OnResize for WM_SIZE). The object is
// found from the window through GWLP_USERDATA on every message, from WM_NCCREATE on; at
// WM_NCDESTROY the binding ends and, by the ownership chosen at construction, the object is
// either left to its holder (Detach: a member or a stack object) or deleted (DeleteSelf: a
// top-level window that lives as long as its window; allocate it with new and touch it no more
// once its window is destroyed).
//
// A child component (a control wrapper such as the folder tree) derives from WindowComponent and
// joins the window base of its parent; the parent then hands it the notifications and commands
// its controls send before its own HandleMessage sees them.
#include <windows.h>

#include <cstddef>
#include <vector>

class WindowComponent;

// What a window class looks like. A null proc means the class of a WindowBase window; others
// (plain surfaces with DefWindowProcW, say) are registered through the same single path.
struct WindowClassSpec {
    const wchar_t* name = nullptr;
    UINT style = 0;
    LPCWSTR cursor = IDC_ARROW;           // a system cursor, or null for none
    HBRUSH background = nullptr;
    bool programIcon = false;             // the program's icon (resource 1)
    WNDPROC proc = nullptr;               // null: the WindowBase thunk
};

class WindowBase {
public:
    enum class Ownership {
        Detach,      // the holder owns the object; the window's end only unbinds it
        DeleteSelf,  // the window owns the object; it is deleted when the window is finally destroyed
    };

    WindowBase(const WindowBase&) = delete;
    WindowBase& operator=(const WindowBase&) = delete;

    // The window, or null before creation and after destruction.
    HWND Handle() const { return hwnd_; }
    // The window's DPI (96 when it has none yet or the system cannot say).
    UINT Dpi() const { return DpiOf(hwnd_); }
    static UINT DpiOf(HWND hwnd);
    // The object bound to a window made through WindowBase; null for any other window.
    static WindowBase* FromHandle(HWND hwnd);

    // Registers a window class once per process: later calls, and a class registered elsewhere
    // under the same name, answer true at once. False when the system refuses it.
    static bool RegisterClassOnce(const WindowClassSpec& spec);
    // How many classes RegisterClassOnce has actually registered in this process.
    static size_t RegisteredClassCount();

    // Components joined to this window receive what their controls send (see WindowComponent).
    void AddComponent(WindowComponent* component);
    void RemoveComponent(WindowComponent* component);

protected:
    explicit WindowBase(Ownership ownership = Ownership::Detach) : ownership_(ownership) {}
    // Unbinds and destroys a window still alive; its last messages go to DefWindowProcW.
    virtual ~WindowBase();

    // Creates the window of a class registered with RegisterClassOnce, bound to this object
    // from WM_NCCREATE on. id is the child id for a child window (or a menu for a top-level one).
    // Null when it cannot; a DeleteSelf object is then still the caller's to free.
    HWND CreateFor(const wchar_t* className, DWORD exStyle, const wchar_t* title, DWORD style, int x, int y,
                   int width, int height, HWND parent, INT_PTR id);

    // Every message of the window after reflection; the default answers WM_SIZE through OnResize
    // and the rest through DefWindowProcW. Overrides pass what they leave to WindowBase's.
    virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // WM_SIZE with the new client size.
    virtual void OnResize(int /*width*/, int /*height*/) {}

    HWND hwnd_ = nullptr;

private:
    static LRESULT CALLBACK Thunk(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    bool Reflect(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void Unbind();

    Ownership ownership_;
    bool creating_ = false;  // inside CreateFor: a failed creation leaves the object to the caller
    std::vector<WindowComponent*> components_;
};

// A part of a window that owns child controls and handles what they send to the parent.
class WindowComponent {
public:
    WindowComponent() = default;
    WindowComponent(const WindowComponent&) = delete;
    WindowComponent& operator=(const WindowComponent&) = delete;
    // Leaves the host it joined.
    virtual ~WindowComponent();

    WindowBase* Host() const { return host_; }

    // True when the control is one of this component's.
    virtual bool OwnsControl(HWND control) const = 0;
    // A WM_NOTIFY from one of its controls: true when handled, with the answer in result.
    virtual bool OnControlNotify(const NMHDR& /*header*/, LRESULT& /*result*/) { return false; }
    // A WM_COMMAND from one of its controls: true when handled, with the answer in result.
    virtual bool OnControlCommand(int /*id*/, int /*code*/, HWND /*control*/, LRESULT& /*result*/) { return false; }

protected:
    // Joins the window base of the parent window; false (and nothing joined) when the parent is
    // not a WindowBase window, whose procedure then forwards by hand.
    bool JoinHost(HWND parent);
    void LeaveHost();

private:
    friend class WindowBase;
    WindowBase* host_ = nullptr;
};
