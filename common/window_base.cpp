/*
 * Binds each window to its WindowBase through a marker property plus GWLP_USERDATA. Both are set
 * by Thunk at WM_NCCREATE and removed by Unbind at WM_NCDESTROY or in the destructor. Every
 * message passes through Thunk, which first offers control-sent WM_NOTIFY and WM_COMMAND to the
 * joined components and then calls HandleMessage. Host and components hold pointers to each other,
 * and each side clears the link when it goes away.
 */
#include "common/window_base.h"

#include <algorithm>
#include <atomic>

#include "common/dpi.h"

namespace {

// Marks a window bound to a WindowBase, so that FromHandle never takes another window's user
// data for an object.
constexpr const wchar_t* kBoundProperty = L"ZAV.WindowBase";

// Counts only the registrations made here, not classes that were found already registered.
std::atomic<size_t> g_registeredClasses{0};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Classes, handles and DPI

bool WindowBase::RegisterClassOnce(const WindowClassSpec& spec) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW existing{sizeof(existing)};
    // An existing class of that name counts as success, even if it was registered with a different
    // spec.
    if (GetClassInfoExW(instance, spec.name, &existing)) return true;
    WNDCLASSEXW wc{sizeof(wc)};
    wc.style = spec.style;
    wc.lpfnWndProc = spec.proc ? spec.proc : &WindowBase::Thunk;
    wc.hInstance = instance;
    wc.hCursor = spec.cursor ? LoadCursorW(nullptr, spec.cursor) : nullptr;
    wc.hbrBackground = spec.background;
    wc.hIcon = spec.programIcon ? LoadIconW(instance, MAKEINTRESOURCEW(1)) : nullptr;
    wc.lpszClassName = spec.name;
    // A registration of the same name that happened first elsewhere still counts as success, but
    // it is not counted.
    if (!RegisterClassExW(&wc)) return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    ++g_registeredClasses;
    return true;
}

size_t WindowBase::RegisteredClassCount() { return g_registeredClasses.load(); }

UINT WindowBase::DpiOf(HWND hwnd) { return WindowDpi(hwnd); }

WindowBase* WindowBase::FromHandle(HWND hwnd) {
    if (!hwnd || !GetPropW(hwnd, kBoundProperty)) return nullptr;
    return reinterpret_cast<WindowBase*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// ---------------------------------------------------------------------------------------------
// Lifetime

WindowBase::~WindowBase() {
    // The components' host pointers are cleared first, so their own destructors never call back
    // into this object.
    for (WindowComponent* component : components_) component->host_ = nullptr;
    components_.clear();
    if (HWND hwnd = hwnd_) {
        // Unbinding before DestroyWindow sends the last messages to DefWindowProcW. In this
        // destructor the derived overrides are already gone.
        Unbind();
        DestroyWindow(hwnd);
    }
}

HWND WindowBase::CreateFor(const wchar_t* className, DWORD exStyle, const wchar_t* title, DWORD style, int x, int y,
                           int width, int height, HWND parent, INT_PTR id) {
    // creating_ tells Thunk that a WM_NCDESTROY arriving inside a failed creation must not delete
    // a DeleteSelf object, because the caller of CreateFor still holds it.
    creating_ = true;
    HWND hwnd = CreateWindowExW(exStyle, className, title, style, x, y, width, height, parent,
                                reinterpret_cast<HMENU>(id), GetModuleHandleW(nullptr), this);
    creating_ = false;
    return hwnd;
}

void WindowBase::Unbind() {
    if (!hwnd_) return;
    RemovePropW(hwnd_, kBoundProperty);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    hwnd_ = nullptr;
}

LRESULT CALLBACK WindowBase::Thunk(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowBase* self = nullptr;
    if (msg == WM_NCCREATE) {
        // lpCreateParams is the this pointer that CreateFor passed. Binding it here lets
        // WM_NCCREATE itself, and every later message, reach the object.
        self = static_cast<WindowBase*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        if (self) {
            self->hwnd_ = hwnd;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
            // FromHandle checks this property, so user data that other code set on a window is
            // never taken for an object.
            SetPropW(hwnd, kBoundProperty, reinterpret_cast<HANDLE>(1));
        }
    } else {
        self = FromHandle(hwnd);
    }
    if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        // The last message: the object lets its window go, and a window-owned object goes with it
        // (unless its creation failed, which leaves it to the caller of CreateFor).
        LRESULT result = self->HandleMessage(msg, wParam, lParam);
        // HandleMessage has already seen WM_NCDESTROY while the window was still bound. After
        // that, the components are released and the binding removed before any delete, so no later
        // message can reach a freed object.
        for (WindowComponent* component : self->components_) component->host_ = nullptr;
        self->components_.clear();
        self->Unbind();
        if (self->ownership_ == Ownership::DeleteSelf && !self->creating_) delete self;
        return result;
    }
    LRESULT reflected = 0;
    // Reflection runs first, so a message that a component handles never reaches HandleMessage.
    if (self->Reflect(msg, wParam, lParam, reflected)) return reflected;
    return self->HandleMessage(msg, wParam, lParam);
}

LRESULT WindowBase::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SIZE) {
        OnResize(LOWORD(lParam), HIWORD(lParam));
        return 0;
    }
    return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Components

void WindowBase::AddComponent(WindowComponent* component) {
    if (!component || component->host_ == this) return;
    // A component belongs to at most one host, so joining a new host leaves the old one.
    if (component->host_) component->host_->RemoveComponent(component);
    components_.push_back(component);
    component->host_ = this;
}

void WindowBase::RemoveComponent(WindowComponent* component) {
    auto it = std::find(components_.begin(), components_.end(), component);
    if (it == components_.end()) return;
    components_.erase(it);
    component->host_ = nullptr;
}

bool WindowBase::Reflect(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (components_.empty()) return false;
    HWND control = nullptr;
    if (msg == WM_NOTIFY && lParam) {
        control = reinterpret_cast<const NMHDR*>(lParam)->hwndFrom;
    } else if (msg == WM_COMMAND && lParam) {
        control = reinterpret_cast<HWND>(lParam);  // menus and accelerators have no control
    } else {
        return false;
    }
    // By index, without a copy: notifications come by the thousand (a list's display requests)
    // and a handler may add or remove components, which only shifts the rest.
    for (size_t i = 0; i < components_.size(); ++i) {
        WindowComponent* component = components_[i];
        if (!component->OwnsControl(control)) continue;
        // result is reset for each component, so a component that declines leaves no answer
        // behind. The first owner that handles the message wins, and later components are not
        // asked.
        result = 0;
        bool handled = msg == WM_NOTIFY
                           ? component->OnControlNotify(*reinterpret_cast<const NMHDR*>(lParam), result)
                           : component->OnControlCommand(LOWORD(wParam), HIWORD(wParam), control, result);
        if (handled) return true;
    }
    return false;
}

WindowComponent::~WindowComponent() { LeaveHost(); }

bool WindowComponent::JoinHost(HWND parent) {
    WindowBase* host = WindowBase::FromHandle(parent);
    if (!host) return false;
    host->AddComponent(this);
    return true;
}

void WindowComponent::LeaveHost() {
    if (host_) host_->RemoveComponent(this);
}
