#pragma once
// The browser's status line: the selection summary, the focused row's description and name on
// the left, the program's version and build and the update button on the right. It paints itself;
// the browser hands it the three texts. Its window text joins them with tabs, so that tools and
// tests can read what it shows. The update button's command goes on to the parent window.
#include <windows.h>

#include <string>

#include "common/window_base.h"

inline constexpr const wchar_t* kStatusClass = L"ZAVGlimraStatus";

class StatusLine : public WindowBase {
public:
    StatusLine() = default;
    // Creates the line and its update button as children; the font (not owned) draws both.
    bool Create(HWND parent, int id, HFONT font);
    // Shows the three texts (a repaint only; nothing is measured again).
    void SetTexts(const std::wstring& summary, const std::wstring& description, const std::wstring& focusedName);
    // Places the update button in the line's client coordinates.
    void PlaceUpdateButton(int x, int y, int width, int height);
    HWND UpdateButton() const { return updateButton_; }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint();

    HFONT font_ = nullptr;  // the browser's font, borrowed: the browser outlives this window
    HWND updateButton_ = nullptr;
    std::wstring summary_;
    std::wstring description_;
    std::wstring focusedName_;
};
