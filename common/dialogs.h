#pragma once
// What every dialog of the programs shares: its window class, its fonts, section headings, the
// self-drawn push buttons, the colours of static texts and check boxes, centring and the modal
// loop. Dialogs are no dialog-template resources: each is a plain top-level window of its own
// class, filled in code with standard controls at fixed positions, run in its own modal loop.
//
// Building a dialog with these helpers
// ------------------------------------
//  1. Keep everything the dialog works on in one state object owned by the caller (usually a
//     local of the function that shows the dialog): the inputs, the results, a `bool done`, the
//     `DialogFonts`, the background brush and the control handles.
//  2. Register the dialog's own class each time it is shown, with
//     `RegisterDialogClass(L"ZAVGlimraXxxDialog", XxxDialogProc)`; it answers true at once when
//     the class already exists.
//  3. Let the state create its fonts: a `DialogFonts` member creates the four fonts in its
//     constructor and deletes them in its destructor. The background brush is
//     `GetSysColorBrush(COLOR_BTNFACE)` (a system brush: never deleted).
//  4. Create the window with the state as creation parameter:
//       CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME, className, title,
//                       WS_POPUPWINDOW | WS_CAPTION | WS_CLIPCHILDREN,
//                       CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, owner, nullptr, instance, &state);
//     The window procedure finds the state with `DialogStateOf<State>(hwnd, msg, lParam)` on every
//     message (stored on WM_NCCREATE, forgotten after WM_NCDESTROY; null before WM_NCCREATE).
//     Never reach the state through a process-wide pointer: two dialogs may be open at once.
//  5. Build the controls at fixed positions, giving each the font (WM_SETFONT). Groups start
//     with `y = AddSectionHeading(hwnd, L"…", x, y, width, fonts.headingFont)`.
//  6. Push buttons: `CreateDialogButton(hwnd, L"OK", x, y, w, h, IDOK, fonts.normalFont, true)`;
//     a button created directly as BS_OWNERDRAW gets the same look through `AttachDialogButton`.
//     Check boxes and radio buttons go through `PrepareDialogCheck` (font and an empty theme,
//     so that their text colour follows `HandleDialogColors`).
//  7. `CenterDialog(hwnd, owner, clientWidth, clientHeight)` sizes the window around the client
//     area and centres it on the owner (on the desktop without one), never above the screen.
//  8. `RunModal(hwnd, owner, state.done)` disables the owner, shows the dialog and runs messages
//     until `done` is set (or the window is gone); then it enables the owner again and brings it
//     to the front. Everything runs on the interface thread that owns the owner. When the
//     program quits meanwhile it destroys the dialog, posts the quit message again so that the
//     program's own loop still ends, and returns false.
//  9. In the window procedure, offer every message first to
//       `if (HandleDialogBasics(*state, hwnd, msg, wParam, lParam, kHintId, &result)) return result;`
//     (the colours, the window kept in the state, the focus kept across activation). WM_CLOSE and the cancel button set `done` and destroy the window; WM_DESTROY sets `done`.
//     Before WM_NCCREATE and after WM_NCDESTROY the state is null: hand those to DefWindowProcW.
//     The OK button copies what the controls hold into the state, sets `done` and destroys the
//     window: after that the controls are gone.
// 10. After `RunModal` (true: the user finished it; false: the program is quitting) read the
//     results from the state. Its `DialogFonts` deletes the fonts when the state goes out of
//     scope; give any other GDI object the dialog makes an owner of the same kind.
#include <windows.h>

// The four fonts of a dialog, created together and deleted together.
struct DialogFonts {
    HFONT normalFont = nullptr;     // the system message font
    HFONT smallFont = nullptr;      // the message font, its height x 0.92 (truncated)
    HFONT headingFont = nullptr;    // the message font with weight 600
    HFONT monospaceFont = nullptr;  // "Consolas" with the message font's height

    DialogFonts();  // creates all four (CreateDialogFonts)
    ~DialogFonts();  // deletes all four (DeleteDialogFonts)
    DialogFonts(const DialogFonts&) = delete;
    DialogFonts& operator=(const DialogFonts&) = delete;
    bool Valid() const { return normalFont && smallFont && headingFont && monospaceFont; }
};

// Creates the four fonts into the record (deleting any it held); false, with none created,
// when one of them cannot be made.
bool CreateDialogFonts(DialogFonts& fonts);
// Deletes the four fonts and clears the handles; safe to call again.
void DeleteDialogFonts(DialogFonts& fonts);

// True when the window class exists or was registered: arrow cursor, no background brush, the
// program's icon resource 1, the given window procedure.
bool RegisterDialogClass(const wchar_t* className, WNDPROC windowProc);

// The dialog's state as given in the creation parameter of CreateWindowExW: kept on
// WM_NCCREATE in the window's user data and handed back for every message until WM_NCDESTROY
// (inclusive). Null for the few messages before WM_NCCREATE.
void* DialogStateFromMessage(HWND hwnd, UINT message, LPARAM lParam);
template <class State>
State* DialogStateOf(HWND hwnd, UINT message, LPARAM lParam) {
    return static_cast<State*>(DialogStateFromMessage(hwnd, message, lParam));
}

// A heading for a group of controls: a static text 20 high at (x, y), vertically centred, and
// an etched line 2 high at y + 22 across the same width. Returns y + 28, where the group starts.
int AddSectionHeading(HWND parent, const wchar_t* text, int x, int y, int width, HFONT font);

// What a self-drawn button knows of itself; owned by its subclass, freed with the button.
struct DialogButtonState {
    bool hover = false;
    bool pressed = false;
    bool isDefault = false;
};

// The system colours a button's look depends on.
struct DialogButtonSystemColors {
    COLORREF highlight;   // COLOR_HIGHLIGHT
    COLORREF grayText;    // COLOR_GRAYTEXT
    COLORREF buttonText;  // COLOR_BTNTEXT
};
DialogButtonSystemColors CurrentDialogButtonSystemColors();

struct DialogButtonColors {
    COLORREF fill;
    COLORREF border;
    COLORREF text;
};

// The colours of a button in the given state. Disabled: grey text, fill 0xF4F4F4, border
// 0xDCDCDC. Default: the highlight colour, each channel x 0.8 while pressed, else + 18 (at most
// 255) while hovered; border the same, text white. Others: fill 0xE2E2E2 pressed, 0xF5F5F5
// hovered, 0xFCFCFC otherwise; border 0xA0A0A0 hovered, 0xC4C4C4 otherwise; the button-text
// colour. Pressed takes precedence over hover.
DialogButtonColors DialogButtonColorsFor(const DialogButtonState& state, bool enabled,
                                         const DialogButtonSystemColors& system);

// A push button with owner drawing and a tab stop, drawn by DialogButtonPaint. Buttons are
// painted on the interface thread only: the Direct2D factory behind them is single-threaded.
HWND CreateDialogButton(HWND parent, const wchar_t* text, int x, int y, int width, int height, int id, HFONT font,
                        bool isDefault);
// Gives a button created directly (BS_OWNERDRAW) the same subclass and state record.
bool AttachDialogButton(HWND button, bool isDefault);
// The subclass procedure of the self-drawn buttons (SetWindowSubclass; the reference data is the
// button's DialogButtonState).
LRESULT CALLBACK DialogButtonPaint(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                   DWORD_PTR refData);

// Check boxes and radio buttons: the font and an empty visual-style theme, so that their text
// takes the colour HandleDialogColors gives.
void PrepareDialogCheck(HWND control, HFONT font);

// The colours of a dialog, offered every message first. Background erase and print-client fill
// the client with the brush (result 1 and 0); static and button colour requests get a
// transparent background, grey text for the control whose id is hintId (0: none) and window
// text for all others, and the brush as result. False for every other message.
bool HandleDialogColors(UINT message, WPARAM wParam, LPARAM lParam, HBRUSH background, int hintId,
                        LRESULT* result);

// Sizes the dialog so that its client area is clientWidth x clientHeight and centres it on the
// owner's window rectangle (on the desktop when owner is null or minimised); a dialog whose
// centred top would be above its screen's work area starts at the work area's top.
void CenterDialog(HWND dialog, HWND owner, int clientWidth, int clientHeight);
// Where CenterDialog puts a window of the given outer size: centred on the anchor rectangle, its
// top never above screenTop.
POINT CenteredDialogPosition(const RECT& anchor, int windowWidth, int windowHeight, LONG screenTop);

// Runs the dialog modally: disables the owner (if any), shows the dialog and dispatches messages
// (through the dialog-message filter while the dialog exists) until done is set, or the dialog
// window is gone without setting it. Then enables the owner and brings it to the foreground.
// True when done was set; false otherwise, in particular when the message loop ended (WM_QUIT):
// the dialog is then destroyed (while the caller's state is still alive) and the quit message
// posted again with its exit code, so that the caller's own loop ends too.
bool RunModal(HWND dialog, HWND owner, const bool& done);

// What every dialog procedure built this way does alike, offered each message once the state is
// known: the colours (HandleDialogColors with the hint id), the window kept in `state.hwnd` on
// WM_NCCREATE (left unanswered, so creation goes on) and the focus kept across activation
// (KeepDialogFocus with `state.focus`). True, with the answer in *result, when nothing more is to
// be done. The state has the members `background`, `hwnd` and `focus`.
template <class State>
bool HandleDialogBasics(State& state, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, int hintId,
                        LRESULT* result) {
    if (HandleDialogColors(message, wParam, lParam, state.background, hintId, result)) return true;
    if (message == WM_NCCREATE) state.hwnd = hwnd;
    if (message != WM_ACTIVATE) return false;
    KeepDialogFocus(hwnd, wParam, state.focus);
    *result = 0;
    return true;
}

// WM_ACTIVATE of a dialog: remembers the control that has the focus when the dialog goes inactive
// and gives it the focus back when the dialog is activated again, as a dialog box does. `focus`
// lives in the dialog's state.
void KeepDialogFocus(HWND dialog, WPARAM activateWParam, HWND& focus);
