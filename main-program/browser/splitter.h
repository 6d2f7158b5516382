#pragma once
// A vertical bar between two panes that the user drags sideways. It paints itself (a thin line
// down its middle on the window colour) and reports every move of a drag through a callback with
// the pointer's x in its parent's client coordinates; the parent decides the new widths.
#include <windows.h>

#include <functional>

#include "common/window_base.h"

inline constexpr const wchar_t* kSplitterClass = L"ZAVGlimraSplitter";
inline constexpr COLORREF kSplitterLine = RGB(226, 226, 226);

class Splitter : public WindowBase {
public:
    using MoveHandler = std::function<void(int parentX)>;

    Splitter() = default;
    // Creates the bar as a visible child with the id; positioning is the parent's layout.
    bool Create(HWND parent, int id, MoveHandler onMove);
    bool Dragging() const { return dragging_; }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint();

    MoveHandler onMove_;
    bool dragging_ = false;
};
