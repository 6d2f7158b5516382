#pragma once
// The options row above the canvas: the controls 300..313 with their labels, shown for the type
// the row is about and filled with the values of the selected object or the drawing template.
// The rules (what is visible, the trackbar scales, how a change lands) are in
// picture-editor/tools/options_row.h; this only makes, places and reads the controls.
#include <windows.h>

#include <vector>

#include "picture-editor/document/editor_object.h"
#include "picture-editor/tools/options_row.h"

namespace Editor {

class OptionsPanel {
public:
    // Makes the controls as children of parent (hidden until the first Update).
    bool Create(HWND parent, HFONT font);
    // Shows the controls of the type and fills them from the values; lays them out from x = 8
    // on the row starting at y with the given height.
    void Update(int type, const Object& values, int tool, uint32_t imageW, uint32_t imageH);
    void Layout(int y, int height);
    // The height the row needs.
    int Height() const { return height_; }
    // Translates a control's WM_COMMAND or WM_HSCROLL into a change; false when the message is
    // not one of the row's (the colour buttons are answered by the window, which asks the user).
    bool ChangeFromCommand(WPARAM wParam, LPARAM lParam, OptionChange& change) const;
    bool ChangeFromScroll(WPARAM wParam, LPARAM lParam, OptionChange& change) const;
    HWND Control(int id) const;

private:
    struct Item {
        int id = 0;  // the control's id; labels share the id of their control
        HWND label = nullptr;
        HWND control = nullptr;
        HWND value = nullptr;  // a trackbar's value label
        int labelWidth = 0, controlWidth = 0, valueWidth = 0;
    };
    Item* Find(int id);
    const Item* Find(int id) const;
    void SetTrackbar(int id, Range range, int position, const std::wstring& label);

    HWND parent_ = nullptr;
    std::vector<Item> items_;
    int rowY_ = 0;
    int height_ = 34;
};

}  // namespace Editor
