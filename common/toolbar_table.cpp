/*
 * Builds one image list with a glyph image for each command button, followed by the spare glyphs,
 * then gives the list and the button records to the toolbar in one batch. Separators get a record
 * but no image, so image indices count only the command buttons.
 */
#include "common/toolbar_table.h"

#include "common/icon_font.h"

#include <vector>

HIMAGELIST AddToolbarButtons(HWND toolbar, std::span<const ToolbarButtonSpec> buttons, int glyphSize,
                             std::span<const wchar_t> spare) {
    // The initial capacity also counts separators, so it can be larger than the number of images
    // actually added.
    const int images = static_cast<int>(buttons.size() + spare.size());
    HIMAGELIST list = ImageList_Create(glyphSize, glyphSize, ILC_COLOR32 | ILC_MASK, images, 0);
    if (!list) return nullptr;
    const COLORREF colour = GetSysColor(COLOR_BTNTEXT);
    std::vector<TBBUTTON> added;
    added.reserve(buttons.size());
    for (const ToolbarButtonSpec& b : buttons) {
        TBBUTTON tb{};
        // A zero command makes a separator whatever its glyph, and it adds no image to the list.
        if (!b.command) {
            tb.fsStyle = BTNS_SEP;
        } else {
            tb.iBitmap = AddIconGlyph(list, b.glyph, glyphSize, colour);
            tb.idCommand = b.command;
            tb.fsState = b.enabled ? TBSTATE_ENABLED : 0;
            tb.fsStyle = static_cast<BYTE>(BTNS_AUTOSIZE | BTNS_SHOWTEXT | (b.checkGroup ? BTNS_CHECKGROUP : BTNS_BUTTON));
            tb.iString = reinterpret_cast<INT_PTR>(b.text);
        }
        added.push_back(tb);
    }
    for (wchar_t glyph : spare) AddIconGlyph(list, glyph, glyphSize, colour);
    // The structure size is sent before TB_ADDBUTTONSW so that the control reads the records in
    // this layout.
    SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list));
    SendMessageW(toolbar, TB_ADDBUTTONSW, added.size(), reinterpret_cast<LPARAM>(added.data()));
    return list;
}
