#pragma once
// Going to folders in the browser: reading the folder into the rows, the back and forward list,
// going up, and the address bar's Enter.
#include <windows.h>

#include <string>

#include "main-program/browser/navigation_history.h"

class BrowserWindow;

class BrowserNavigation {
public:
    explicit BrowserNavigation(BrowserWindow& window) : window_(window) {}

    // Shows the folder (empty: nothing happens); a new visit is recorded in the history.
    void Navigate(const std::wstring& folder, bool addToHistory);
    void Reload();
    // To the parent folder, with the folder left selected.
    void GoUp();
    void GoBack();
    void GoForward();
    // The address edit: Enter goes to the folder typed (relative to the folder shown) or beeps.
    void AttachAddressBar(HWND address);

    const NavigationHistory& History() const { return history_; }

private:
    static LRESULT CALLBACK AddressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data);

    BrowserWindow& window_;
    NavigationHistory history_;
};
