#pragma once
// Toolbars of glyph buttons described by a table: glyph, command, text and state per button.
#include <windows.h>
#include <commctrl.h>

#include <span>

struct ToolbarButtonSpec {
    wchar_t glyph = 0;            // from the icon font; 0 with command 0 makes a separator
    int command = 0;              // 0 for a separator
    const wchar_t* text = nullptr;
    bool enabled = true;
    bool checkGroup = false;      // one of a group of which one stays pressed
};

// Adds the buttons to a toolbar control the caller made, each with its glyph drawn at `glyphSize`
// pixels in the button text colour and its text shown beside it; separators take no image. The
// `spare` glyphs (may be empty) are appended to the image list after the buttons' images, for
// buttons changed later. Returns the image list the toolbar now uses; the caller destroys it after
// the toolbar. Null when the list could not be made (the buttons are then not added).
HIMAGELIST AddToolbarButtons(HWND toolbar, std::span<const ToolbarButtonSpec> buttons, int glyphSize,
                             std::span<const wchar_t> spare = {});
