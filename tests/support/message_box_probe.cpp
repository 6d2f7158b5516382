/*
 * Answers message boxes of this process from a helper thread. The thread polls the top-level
 * windows for a visible dialog of class "#32770" owned by this process. It reads the dialog's
 * caption, texts, icon and default button, then posts a click of the requested button. State lives
 * on the heap behind a pointer the thread captures. Seen, AllSeen and the destructor each join the
 * thread before reading that state.
 */
#include "tests/support/message_box_probe.h"

#include <thread>

#include "tests/support/window_driver.h"

// Written only by the helper thread: seen holds the first box answered, all holds every box in
// order.
struct MessageBoxProbe::State {
    std::thread thread;
    MessageBoxSeen seen;
    std::vector<MessageBoxSeen> all;
};

namespace {

struct Search {
    DWORD pid;
    HWND found;
};

// Returns FALSE at the first match, which stops EnumWindows; search->found stays null when nothing
// matches.
BOOL CALLBACK FindDialog(HWND hwnd, LPARAM lParam) {
    auto* search = reinterpret_cast<Search*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t name[64];
    GetClassNameW(hwnd, name, 64);
    if (pid == search->pid && lstrcmpW(name, L"#32770") == 0 && IsWindowVisible(hwnd)) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Called for each descendant window. Buttons only supply the default id, and icon statics set
// hasIcon. Other statics with text are joined by newlines, so statics "A", "" and "B" give "A\nB".
BOOL CALLBACK ReadStatics(HWND child, LPARAM lParam) {
    auto* seen = reinterpret_cast<MessageBoxSeen*>(lParam);
    wchar_t name[64];
    GetClassNameW(child, name, 64);
    if (lstrcmpiW(name, L"Button") == 0) {
        // The default button is the one drawn with the default frame (Enter presses it).
        if ((GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            seen->defaultButton = GetDlgCtrlID(child);
        }
        return TRUE;
    }
    if (lstrcmpiW(name, L"Static") != 0) return TRUE;
    if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        seen->hasIcon = true;
        return TRUE;
    }
    std::wstring text = WindowText(child);
    if (!text.empty()) {
        if (!seen->text.empty()) seen->text += L"\n";
        seen->text += text;
    }
    return TRUE;
}

}  // namespace

MessageBoxSeen ReadMessageBox(HWND box) {
    MessageBoxSeen seen;
    seen.appeared = true;
    seen.caption = WindowText(box);
    EnumChildWindows(box, ReadStatics, reinterpret_cast<LPARAM>(&seen));
    // When no button has the BS_DEFPUSHBUTTON style, the dialog itself is asked. DC_HASDEFID in
    // the high word means the low word holds an id.
    if (seen.defaultButton == 0) {
        const LRESULT def = SendMessageW(box, DM_GETDEFID, 0, 0);
        if (HIWORD(def) == DC_HASDEFID) seen.defaultButton = LOWORD(def);
    }
    return seen;
}

MessageBoxProbe::MessageBoxProbe(int buttonId, DWORD timeoutMs) : MessageBoxProbe(std::vector<int>{buttonId}, timeoutMs) {}

MessageBoxProbe::MessageBoxProbe(std::vector<int> buttonIds, DWORD timeoutMs) : state_(std::make_unique<State>()) {
    State* state = state_.get();
    state->thread = std::thread([state, buttonIds = std::move(buttonIds), timeoutMs] {
        // One deadline covers all the buttons, so each later box has whatever time the earlier
        // ones left.
        const ULONGLONG end = GetTickCount64() + timeoutMs;
        HWND answered = nullptr;
        for (const int buttonId : buttonIds) {
            // The box answered last is closing: wait until it is gone before looking for the next.
            while (answered && IsWindow(answered) && IsWindowVisible(answered) && GetTickCount64() < end) Sleep(20);
            HWND found = nullptr;
            while (!found && GetTickCount64() < end) {
                Search search{GetCurrentProcessId(), nullptr};
                EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&search));
                found = search.found;
                if (!found) Sleep(50);
            }
            // With no box by the deadline, the thread ends; the remaining buttons go unused and
            // all stays shorter than the button list.
            if (!found) return;
            Sleep(100);
            MessageBoxSeen seen = ReadMessageBox(found);
            // kDefaultButton becomes the id read from the box, which is 0 when the box marks none.
            const int press = buttonId == kDefaultButton ? seen.defaultButton : buttonId;
            // Posting does not wait for the box's own thread, which is running the modal loop.
            PostMessageW(found, WM_COMMAND, MAKEWPARAM(press, BN_CLICKED), 0);
            if (state->all.empty()) state->seen = seen;
            state->all.push_back(std::move(seen));
            answered = found;
        }
    });
}

// The join keeps the thread from using freed state; it can block until the deadline when no box
// appears.
MessageBoxProbe::~MessageBoxProbe() {
    if (state_->thread.joinable()) state_->thread.join();
}

// After the first join, joinable() is false, so later calls return the stored values at once.
MessageBoxSeen MessageBoxProbe::Seen() {
    if (state_->thread.joinable()) state_->thread.join();
    return state_->seen;
}

std::vector<MessageBoxSeen> MessageBoxProbe::AllSeen() {
    if (state_->thread.joinable()) state_->thread.join();
    return state_->all;
}
