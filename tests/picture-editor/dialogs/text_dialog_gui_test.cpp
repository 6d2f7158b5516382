// The text dialog driven as a user drives it: keys go to its edit through the dialog's own
// message loop, one step at a time (a thread timer fires only once the keys posted by the step
// before have been handled), and what the dialog shows is read back from its windows.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "picture-editor/dialogs/text_dialog.h"
#include "tests/support/window_driver.h"

namespace {

using Step = std::function<void(HWND dialog, HWND edit)>;

// Shared state between RunDialog and Tick. The steps run in order; next is the index of the step
// to run next, so after a run it equals how many steps were started. idleTicks counts the ticks
// after the last step, and closedByTimeout records that Tick had to close the dialog itself.
struct Script {
    std::vector<Step> steps;
    size_t next = 0;
    int idleTicks = 0;
    bool closedByTimeout = false;
};
// A TIMERPROC gets no user data, so Tick reaches the script through this pointer. RunDialog sets
// it before the timer starts and clears it after the timer is killed.
Script* g_script = nullptr;

// Runs on the thread's message loop, which is the dialog's modal loop while ShowTextDialog blocks.
// Each tick starts at most one step, so the keys posted by one step are handled before the next
// step runs.
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    Script& s = *g_script;
    // The dialog is found by its window class. Ticks before it exists or while it is hidden do
    // nothing and do not count toward the idle limit.
    HWND dialog = FindWindowW(Editor::kTextDialogClass, nullptr);
    if (!dialog || !IsWindowVisible(dialog)) return;
    if (s.next < s.steps.size()) {
        // The edit is looked up again on every tick by its id, because each run creates a new
        // dialog.
        s.steps[s.next++](dialog, GetDlgItem(dialog, Editor::kTextDialogEditId));
        return;
    }
    // Every step has run and the dialog is still open: close it so that the test ends.
    if (++s.idleTicks > 100) {
        // Set after more than 100 idle ticks, which at 15 ms each is at least about one and a half
        // seconds after the last step.
        s.closedByTimeout = true;
        // Posted rather than sent, so the dialog handles the close in its own loop after this
        // callback returns.
        PostMessageW(dialog, WM_CLOSE, 0, 0);
    }
}

// The result of one run: accepted is ShowTextDialog's return value, text is the caller's string
// after the call, and stepsRun is how many steps were started.
struct Outcome {
    bool accepted = false;
    std::wstring text;
    bool closedByTimeout = false;
    size_t stepsRun = 0;
};

// Shows the dialog with the text and runs the steps against it.
Outcome RunDialog(const std::wstring& initial, std::vector<Step> steps, HWND owner = nullptr) {
    Script script;
    script.steps = std::move(steps);
    g_script = &script;
    // A thread timer (no window, id 0) must be started before ShowTextDialog, because that call
    // does not return until the dialog closes.
    const UINT_PTR timer = SetTimer(nullptr, 0, 15, Tick);
    Outcome outcome;
    // The string is passed in and out: it starts as the initial text, and the cases expect it to
    // stay unchanged when the dialog is cancelled.
    outcome.text = initial;
    outcome.accepted = Editor::ShowTextDialog(owner, outcome.text);
    // The timer is killed before g_script is cleared, so no tick can run against a Script that has
    // gone out of scope.
    KillTimer(nullptr, timer);
    g_script = nullptr;
    outcome.closedByTimeout = script.closedByTimeout;
    outcome.stepsRun = script.next;
    return outcome;
}

// Posting key messages does not change the thread's key state, so the Shift state the edit reads
// is set directly. 0x80 is the high bit that marks a key as down, and both the generic and the
// left Shift are set.
void SetShift(bool down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = down ? 0x80 : 0;
    keys[VK_LSHIFT] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

// Posts one WM_CHAR per UTF-16 unit with a repeat count of 1. Shift is released first so that a
// Shift left down by an earlier Key step does not apply.
Step Type(std::wstring text) {
    return [text](HWND, HWND edit) {
        SetShift(false);
        for (wchar_t c : text) PostMessageW(edit, WM_CHAR, c, 1);
    };
}

// A key as the keyboard delivers it: the key-down and the character it makes.
Step Key(UINT key, bool shift = false) {
    return [key, shift](HWND, HWND edit) {
        SetShift(shift);
        const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
        // The repeat count of 1 goes in the low bits and the scan code in bits 16 and up, as
        // keyboard messages carry them.
        const LPARAM lParam = 1 | (static_cast<LPARAM>(scan) << 16);
        PostMessageW(edit, WM_KEYDOWN, key, lParam);
        // Only Enter and Escape get a following character here. Other keys, such as VK_BACK, get
        // the key-down alone.
        if (key == VK_RETURN) PostMessageW(edit, WM_CHAR, L'\r', lParam);
        if (key == VK_ESCAPE) PostMessageW(edit, WM_CHAR, 0x1B, lParam);
    };
}

// Kept as a separate step so that a Shift set by Key(..., true) stays down until the messages of
// that step have been handled at the next tick.
Step ReleaseShift() {
    return [](HWND, HWND) { SetShift(false); };
}

TEST(TextDialog, KeysEditAcceptAndCancel) {
    // Each case runs its own dialog. In the emptied-text case, Key(VK_BACK) posts only the
    // key-down, and Type(L"\b") posts the backspace character itself.
    const struct {
        const char* what;
        std::wstring initial;
        std::vector<Step> steps;
        bool accepted;
        std::wstring text;  // the caller's text afterwards
    } cases[] = {
        {"Shift+Enter breaks the line, Enter accepts", L"",
         {Type(L"a"), Key(VK_RETURN, true), ReleaseShift(), Type(L"b"), Key(VK_RETURN)}, true, L"a\r\nb"},
        {"typing goes after the shown text", L"Привет", {Type(L", мир"), Key(VK_RETURN)}, true, L"Привет, мир"},
        {"Enter on an emptied text accepts it empty", L"x", {Key(VK_BACK), Type(L"\b"), Key(VK_RETURN)}, true, L""},
        {"Escape cancels and keeps the text", L"старый", {Type(L"новый"), Key(VK_ESCAPE)}, false, L"старый"},
        {"closing the window cancels", L"keep", {Type(L"zz"), [](HWND d, HWND) { PostMessageW(d, WM_CLOSE, 0, 0); }},
         false, L"keep"},
        {"the Отмена button cancels", L"keep",
         {Type(L"zz"), [](HWND d, HWND) { PostMessageW(GetDlgItem(d, IDCANCEL), BM_CLICK, 0, 0); }}, false, L"keep"},
        {"the ОК button accepts", L"one\r\ntwo",
         {Type(L"!"), [](HWND d, HWND) { PostMessageW(GetDlgItem(d, IDOK), BM_CLICK, 0, 0); }}, true,
         L"one\r\ntwo!"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = RunDialog(c.initial, c.steps);
        // Together with the next check, this proves the steps closed the dialog themselves after
        // every step had run, rather than Tick's fallback closing it.
        EXPECT_FALSE(outcome.closedByTimeout) << c.what << ": the dialog stayed open";
        EXPECT_EQ(outcome.stepsRun, c.steps.size()) << c.what;
        EXPECT_EQ(outcome.accepted, c.accepted) << c.what;
        EXPECT_EQ(outcome.text, c.text) << c.what;
    }
}

TEST(TextDialog, ShowsItsTitleClassLayoutAndTheCurrentText) {
    // Filled inside the first step, while the dialog is still on screen, because its windows are
    // gone once ShowTextDialog returns.
    struct Seen {
        std::wstring title, className, editText, okText, cancelText;
        RECT client{}, editRect{}, okRect{}, cancelRect{};
        LONG_PTR editStyle = 0, editExStyle = 0;
        HFONT editFont = nullptr;
        bool editFocused = false;
        bool ownerEnabled = true;
    } seen;
    // A visible owner window, so the test can see the modal dialog disable it while it shows and
    // re-enable it afterwards.
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 600, 400, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner);
    // Maps a control's screen rectangle into the dialog's client coordinates. The RECT is treated
    // as its two corner POINTs.
    auto within = [](HWND dialog, HWND control) {
        RECT r{};
        GetWindowRect(control, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    const Outcome outcome = RunDialog(L"строка 1\r\nстрока 2",
                                {[&](HWND d, HWND edit) {
                                     seen.title = WindowText(d);
                                     wchar_t name[64] = {};
                                     GetClassNameW(d, name, 64);
                                     seen.className = name;
                                     GetClientRect(d, &seen.client);
                                     seen.editText = WindowText(edit);
                                     seen.editRect = within(d, edit);
                                     seen.okRect = within(d, GetDlgItem(d, IDOK));
                                     seen.cancelRect = within(d, GetDlgItem(d, IDCANCEL));
                                     seen.okText = WindowText(GetDlgItem(d, IDOK));
                                     seen.cancelText = WindowText(GetDlgItem(d, IDCANCEL));
                                     seen.editStyle = GetWindowLongPtrW(edit, GWL_STYLE);
                                     seen.editExStyle = GetWindowLongPtrW(edit, GWL_EXSTYLE);
                                     seen.editFont = reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0));
                                     // GetFocus can be used here because Tick runs on the dialog's
                                     // own thread.
                                     seen.editFocused = GetFocus() == edit;
                                     // The owner is read from the dialog itself, so this also
                                     // proves the dialog was created with the owner it was given.
                                     seen.ownerEnabled = IsWindowEnabled(GetWindow(d, GW_OWNER)) != FALSE;
                                 },
                                 Key(VK_ESCAPE)},
                                owner);
    EXPECT_FALSE(outcome.accepted);
    EXPECT_EQ(outcome.text, L"строка 1\r\nстрока 2");
    EXPECT_EQ(seen.title, L"Текст надписи");
    EXPECT_EQ(seen.className, L"ZAVRetusaText");
    // Layout arithmetic: the edit spans 16 + 412 + 16 = 444 across. The OK button's bottom is 120
    // + 28 = 148, plus a 16 margin, giving 164. Cancel is assumed to be 92 wide, so 336 + 92 = 428
    // leaves 16 on the right.
    EXPECT_EQ(seen.client.right, 444);
    EXPECT_EQ(seen.client.bottom, 164);
    EXPECT_EQ(seen.editText, L"строка 1\r\nстрока 2");
    EXPECT_EQ(seen.editRect.left, 16);
    EXPECT_EQ(seen.editRect.top, 16);
    EXPECT_EQ(seen.editRect.right - seen.editRect.left, 412);
    EXPECT_EQ(seen.editRect.bottom - seen.editRect.top, 90);
    const LONG_PTR wanted = ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_TABSTOP;
    EXPECT_EQ(seen.editStyle & wanted, wanted);
    EXPECT_TRUE(seen.editExStyle & WS_EX_CLIENTEDGE);
    EXPECT_EQ(seen.editFont, static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    EXPECT_TRUE(seen.editFocused);
    EXPECT_FALSE(seen.ownerEnabled);
    // The owner is enabled again once the dialog has closed.
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(seen.okText, L"ОК");
    EXPECT_EQ(seen.cancelText, L"Отмена");
    EXPECT_EQ(seen.okRect.left, 232);
    EXPECT_EQ(seen.okRect.top, 120);
    EXPECT_EQ(seen.okRect.right - seen.okRect.left, 92);
    EXPECT_EQ(seen.okRect.bottom - seen.okRect.top, 28);
    EXPECT_EQ(seen.cancelRect.left, 336);
    EXPECT_EQ(seen.cancelRect.top, 120);
    DestroyWindow(owner);
}

// Numbered lines are joined until there are at least 100,000 characters, then the string is cut to
// exactly 100,000, so the last line may be cut part-way.
TEST(TextDialog, AHundredThousandCharactersRoundTripAndCanGrow) {
    std::wstring big;
    while (big.size() < 100000) big += L"Строка надписи номер " + std::to_wstring(big.size()) + L"\r\n";
    big.resize(100000);
    // The limit is read inside a step, while the edit exists. It must exceed 100,000 for the typed
    // z to fit after the initial text.
    LRESULT limit = 0;
    const Outcome outcome = RunDialog(big, {[&](HWND, HWND edit) { limit = SendMessageW(edit, EM_GETLIMITTEXT, 0, 0); },
                                      Type(L"z"), Key(VK_RETURN)});
    EXPECT_TRUE(outcome.accepted);
    EXPECT_GT(limit, 100000);
    ASSERT_EQ(outcome.text.size(), big.size() + 1);
    // The comparison is written as a boolean so that a failure does not print two strings of
    // 100,000 characters.
    EXPECT_TRUE(outcome.text == big + L"z");
}

}  // namespace
