#pragma once
// Reads a message box of this process as the user sees it (text, caption, default button) and
// then answers it, on a helper thread.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

struct MessageBoxSeen {
    bool appeared = false;
    std::wstring caption;
    std::wstring text;      // the static texts, joined by line breaks
    int defaultButton = 0;  // the button with the default style (else DM_GETDEFID's); 0 when none
    bool hasIcon = false;   // a static control showing an icon
};

// What a shown message box (or any dialog of class "#32770") says, read from its controls.
MessageBoxSeen ReadMessageBox(HWND box);

class MessageBoxProbe {
public:
    // The button to press; kDefaultButton presses whichever the box marks as default (Enter).
    static constexpr int kDefaultButton = -1;
    explicit MessageBoxProbe(int buttonId, DWORD timeoutMs = 10000);
    // Answers the boxes that appear one after another with these buttons in turn, all within the
    // timeout; fewer boxes than buttons is no error (see AllSeen).
    MessageBoxProbe(std::vector<int> buttonIds, DWORD timeoutMs);
    ~MessageBoxProbe();
    MessageBoxProbe(const MessageBoxProbe&) = delete;
    MessageBoxProbe& operator=(const MessageBoxProbe&) = delete;
    // Waits for the helper thread and hands back what it saw.
    MessageBoxSeen Seen();
    // Every box answered, in order.
    std::vector<MessageBoxSeen> AllSeen();

private:
    struct State;
    std::unique_ptr<State> state_;
};
