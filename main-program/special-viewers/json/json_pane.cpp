/*
 * The JSON panel: two check boxes, an information line and a read-only text box that is either the
 * rich-edit control or a plain edit control. ShowLoading, ShowFailure and ShowDocument size the
 * panel over its parent. Display then picks the formatted or raw text and its information line by
 * the settings. Clicking a check box writes the setting, saves it and calls Display again. Word
 * wrap is switched in place on the rich-edit control, while the plain control has to be recreated
 * by CreateTextBox, since its wrapping is fixed by its style. Layout places everything in
 * DPI-scaled units and recreates the text font when the DPI changes.
 */
#include "main-program/special-viewers/json/json_pane.h"

#include <windows.h>
#include <richedit.h>
#include <uxtheme.h>

#include <cstring>
#include <utility>

namespace JsonView {

namespace {

constexpr COLORREF kInfoColour = RGB(110, 110, 110);

// The rich-edit library, loaded once; false when the system has none.
bool RichEditAvailable() {
    // A function-local static, so the library is loaded on the first call only and its result kept
    // for every later call.
    static const bool available = LoadLibraryW(L"msftedit.dll") != nullptr;
    return available;
}

// Hands the text to the rich-edit control as plain UTF-16 (never read as RTF).
struct StreamSource {
    const BYTE* next;
    size_t remaining;
};

// Called repeatedly by EM_STREAMIN. Each call copies the next part of the text, and a call that
// gives 0 bytes ends the stream.
DWORD CALLBACK ReadStream(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given) {
    auto* source = reinterpret_cast<StreamSource*>(cookie);
    size_t count = source->remaining < static_cast<size_t>(wanted) ? source->remaining : static_cast<size_t>(wanted);
    // Rounded down to an even byte count, so a UTF-16 unit is never split between two calls.
    count &= ~size_t{1};  // whole UTF-16 units
    memcpy(buffer, source->next, count);
    source->next += count;
    source->remaining -= count;
    *given = static_cast<LONG>(count);
    return 0;
}

}  // namespace

JsonPane::JsonPane(Settings& settings, std::wstring settingsKey)
    : settings_(settings), settingsKey_(std::move(settingsKey)) {}

JsonPane::~JsonPane() {
    // Destroyed here, while the members that the message handler reads are still alive.
    if (hwnd_) DestroyWindow(hwnd_);
}

bool JsonPane::Create(HWND parent, HFONT uiFont, bool allowRichEdit) {
    allowRichEdit_ = allowRichEdit;
    WindowClassSpec windowClass;
    windowClass.name = kPaneClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.background = nullptr;  // painted in WM_ERASEBKGND with the window colour
    if (!RegisterClassOnce(windowClass)) return false;
    // Created with zero size and without WS_VISIBLE; ShowOverParent sizes and shows it later.
    HWND made = CreateFor(kPaneClass, WS_EX_CONTROLPARENT, L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0, parent, 0);
    if (!made) return false;
    if (FromHandle(made) != this) {  // the class name was registered elsewhere with another procedure
        DestroyWindow(made);
        return false;
    }
    // The caller's font is only referenced, never owned or deleted here.
    uiFont_ = uiFont ? uiFont : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    HINSTANCE instance = GetModuleHandleW(nullptr);
    auto box = [&](const wchar_t* text, int id) {
        HWND control = CreateWindowExW(0, L"BUTTON", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 0,
                                       0, 0, hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        // An empty theme turns off visual styles, so WM_CTLCOLORSTATIC below decides the boxes'
        // colours.
        SetWindowTheme(control, L"", L"");  // classic drawing: transparent on the panel's colour
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(uiFont_), FALSE);
        return control;
    };
    format_ = box(L"Форматировать", kFormatId);
    wrap_ = box(L"Перенос по словам", kWordWrapId);
    info_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_NOPREFIX | SS_ENDELLIPSIS, 0, 0, 0, 0, hwnd_,
                            nullptr, instance, nullptr);
    SendMessageW(info_, WM_SETFONT, reinterpret_cast<WPARAM>(uiFont_), FALSE);
    CreateTextBox();
    // The boxes start in the state of the saved settings.
    SendMessageW(format_, BM_SETCHECK, settings_.JsonFormat ? BST_CHECKED : BST_UNCHECKED, 0);
    SendMessageW(wrap_, BM_SETCHECK, settings_.JsonWordWrap ? BST_CHECKED : BST_UNCHECKED, 0);
    return format_ && wrap_ && info_ && text_;
}

void JsonPane::CreateTextBox() {
    RECT client{};
    // The client size is taken before any old text box is destroyed, so the new one can be laid
    // out at once.
    GetClientRect(hwnd_, &client);
    if (text_) DestroyWindow(text_);
    richEdit_ = allowRichEdit_ && RichEditAvailable();
    // plainWraps_ is recorded only for the plain control; the rich-edit control wraps by message
    // instead.
    plainWraps_ = !richEdit_ && settings_.JsonWordWrap;
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_NOHIDESEL |
                  ES_AUTOVSCROLL;
    // Without horizontal scrolling and auto-scroll, the plain edit control wraps at its width.
    if (!plainWraps_) style |= WS_HSCROLL | ES_AUTOHSCROLL;
    text_ = CreateWindowExW(WS_EX_CLIENTEDGE, richEdit_ ? MSFTEDIT_CLASS : L"EDIT", L"", style, 0, 0, 0, 0, hwnd_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTextId)), GetModuleHandleW(nullptr), nullptr);
    // If the rich-edit control cannot be made, a plain one is tried with the style worked out for
    // it.
    if (!text_ && richEdit_) {
        richEdit_ = false;
        plainWraps_ = settings_.JsonWordWrap;
        if (plainWraps_) style &= ~static_cast<DWORD>(WS_HSCROLL | ES_AUTOHSCROLL);
        text_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", style, 0, 0, 0, 0, hwnd_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTextId)), GetModuleHandleW(nullptr), nullptr);
    }
    if (!text_) return;
    if (richEdit_) {
        // The rich-edit control takes its limit through lParam and the plain one through wParam.
        SendMessageW(text_, EM_EXLIMITTEXT, 0, static_cast<LPARAM>(kTextLimit));
        SendMessageW(text_, EM_SETBKGNDCOLOR, 1, 0);  // the system's window colour
    } else {
        SendMessageW(text_, EM_SETLIMITTEXT, kTextLimit, 0);
    }
    // Forces Layout to hand the font to the new control, which starts with none.
    fontDpi_ = 0;
    Layout(client.right, client.bottom);
}

LRESULT JsonPane::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
        // Only clicks on the two check boxes; other commands go to the base handler.
        if (HIWORD(wParam) == BN_CLICKED && (LOWORD(wParam) == kFormatId || LOWORD(wParam) == kWordWrapId)) {
            const bool checked = SendMessageW(reinterpret_cast<HWND>(lParam), BM_GETCHECK, 0, 0) == BST_CHECKED;
            (LOWORD(wParam) == kFormatId ? settings_.JsonFormat : settings_.JsonWordWrap) = checked;
            // The settings are saved on every click, and then the document is shown again in the
            // new view.
            settings_.Save(settingsKey_.c_str());
            Display();
            return 0;
        }
        break;
    case WM_ERASEBKGND: {
        RECT r{};
        GetClientRect(hwnd_, &r);
        // Returning 1 tells Windows the background is erased, so the panel is painted in the
        // window colour.
        FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_WINDOW));
        return 1;
    }
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        // A read-only plain edit control asks through WM_CTLCOLORSTATIC too. It gets an opaque
        // background, because its text is drawn over its own area.
        if (reinterpret_cast<HWND>(lParam) == text_) {  // the read-only plain edit control
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        } else {
            SetTextColor(dc, reinterpret_cast<HWND>(lParam) == info_ ? kInfoColour : GetSysColor(COLOR_WINDOWTEXT));
            // Transparent text, so the unthemed boxes and the grey information line sit on the
            // panel's colour.
            SetBkMode(dc, TRANSPARENT);
        }
        // The returned brush fills each control's background.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    default:
        break;
    }
    return WindowBase::HandleMessage(msg, wParam, lParam);
}

void JsonPane::OnResize(int width, int height) { Layout(width, height); }

void JsonPane::Layout(int width, int height) {
    if (!text_) return;
    if (fontDpi_ != Dpi() || !textFont_) {
        fontDpi_ = Dpi();
        // 10 points in pixels at the current DPI: at 96 DPI, -MulDiv(10, 96, 72) gives -13. The
        // old font is released through textFont_.
        textFont_.reset(CreateFontW(-MulDiv(10, static_cast<int>(fontDpi_), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                    DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                    FIXED_PITCH | FF_MODERN, L"Consolas"));
        SendMessageW(text_, WM_SETFONT, reinterpret_cast<WPARAM>(textFont_.get()), TRUE);
    }
    // At 96 DPI the margin is 8: the wrap box starts at 8 + 130 + 16 = 154, the information line
    // at y = 32, and the text at y = 60.
    const int m = Scale(8);
    MoveWindow(format_, m, m, Scale(130), Scale(24), TRUE);
    MoveWindow(wrap_, m + Scale(130) + 2 * m, m, Scale(160), Scale(24), TRUE);
    // Widths and heights are held at 0 when the panel is smaller than its margins.
    MoveWindow(info_, m, m + Scale(24), width - 2 * m > 0 ? width - 2 * m : 0, Scale(24), TRUE);
    const int top = Scale(60);
    MoveWindow(text_, 0, top, width, height - top > 0 ? height - top : 0, TRUE);
}

void JsonPane::SetText(const std::wstring& text) {
    if (!text_) return;
    if (richEdit_) {
        // The size is in bytes, two per character, and has no terminator.
        StreamSource source{reinterpret_cast<const BYTE*>(text.data()), text.size() * sizeof(wchar_t)};
        EDITSTREAM stream{};
        stream.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
        stream.pfnCallback = ReadStream;
        // Without SFF_SELECTION the streamed text replaces the whole content.
        SendMessageW(text_, EM_STREAMIN, SF_TEXT | SF_UNICODE, reinterpret_cast<LPARAM>(&stream));
    } else {
        SetWindowTextW(text_, text.c_str());
    }
    // The caret goes to the start and is scrolled into view, so each new text is shown from its
    // top.
    SendMessageW(text_, EM_SETSEL, 0, 0);
    SendMessageW(text_, EM_SCROLLCARET, 0, 0);
}

void JsonPane::ApplyWrap() {
    if (!text_) return;
    if (richEdit_) {
        // Target device 0 with width 0 wraps at the window's width; width 1 does not wrap.
        SendMessageW(text_, EM_SETTARGETDEVICE, 0, settings_.JsonWordWrap ? 0 : 1);
    } else if (plainWraps_ != settings_.JsonWordWrap) {
        // The recreated control is empty; callers set the text after ApplyWrap.
        CreateTextBox();  // the plain edit control wraps by its style, fixed at creation
    }
}

void JsonPane::ShowOverParent() {
    if (!hwnd_) return;
    RECT r{};
    GetClientRect(GetParent(hwnd_), &r);
    // Fills the parent's client area and goes to the top without taking focus.
    SetWindowPos(hwnd_, HWND_TOP, 0, 0, r.right, r.bottom, SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void JsonPane::ShowMessage(const wchar_t* text) {
    // Dropped first, so Current() is null while the message shows.
    document_.reset();
    ShowOverParent();
    SendMessageW(format_, BM_SETCHECK, settings_.JsonFormat ? BST_CHECKED : BST_UNCHECKED, 0);
    SendMessageW(wrap_, BM_SETCHECK, settings_.JsonWordWrap ? BST_CHECKED : BST_UNCHECKED, 0);
    // Wrapping is applied before the text is set, so the text goes into a recreated control rather
    // than one about to be destroyed.
    ApplyWrap();
    SetText(text);
    SetWindowTextW(info_, L"");
}

void JsonPane::ShowLoading() { ShowMessage(kLoadingText); }

void JsonPane::ShowFailure() { ShowMessage(kFailureText); }

void JsonPane::ShowDocument(std::shared_ptr<const Document> document) {
    if (!document) {
        ShowFailure();
        return;
    }
    document_ = std::move(document);
    ShowOverParent();
    Display();
}

void JsonPane::Display() {
    SendMessageW(format_, BM_SETCHECK, settings_.JsonFormat ? BST_CHECKED : BST_UNCHECKED, 0);
    SendMessageW(wrap_, BM_SETCHECK, settings_.JsonWordWrap ? BST_CHECKED : BST_UNCHECKED, 0);
    if (!document_) {
        ApplyWrap();
        return;
    }
    // Redraw stays off while the text changes, to avoid painting half-filled text.
    SendMessageW(text_, WM_SETREDRAW, FALSE, 0);
    ApplyWrap();
    // Sent again because ApplyWrap may have replaced text_ with a new control that never got the
    // first message.
    SendMessageW(text_, WM_SETREDRAW, FALSE, 0);  // a newly made plain control
    // The view follows JsonFormat, and the information line below uses the same choice so the two
    // match.
    SetText(settings_.JsonFormat ? document_->formatted : document_->raw);
    SendMessageW(text_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(text_, nullptr, TRUE);
    SetWindowTextW(info_, (settings_.JsonFormat ? document_->status_formatted : document_->status_raw).c_str());
}

void JsonPane::Hide() {
    if (!hwnd_) return;
    ShowWindow(hwnd_, SW_HIDE);
    // The document is dropped and the text emptied, so the hidden panel holds none of its text.
    document_.reset();
    SetText(L"");
    SetWindowTextW(info_, L"");
}

}  // namespace JsonView
