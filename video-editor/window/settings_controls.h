#pragma once
// Between the edit settings and the section controls: which field each control number stands
// for, how a typed number is read, and the texts of value labels and colour buttons.
#include <optional>
#include <string>

#include "video-editor/settings/edit_settings.h"

// What a change of a control asks of the preview besides a repaint.
struct ControlEffect {
    bool repaint = true;
    bool reprocess = false;  // the colour or blur stage must run again
};

// The integer value a check box (0/1), radio group (the shape), number field, trackbar or the
// format list shows for the setting; nullopt for other numbers.
std::optional<int> SettingValue(const EditSettings& settings, int id);

// Stores a control's new value (a check state, the chosen radio's shape, a clamped number, a
// trackbar position, a list index) in the setting; nullopt when the number is no such control.
std::optional<ControlEffect> StoreSettingValue(EditSettings& settings, int id, int value);

// The colour a colour button shows, or null for other numbers.
Rgb* SettingColour(EditSettings& settings, int id);

// A number field's text read as a decimal integer: an optional sign and the digits that follow;
// no digits give the lower bound; the result is clamped into the range.
int ParseNumberField(const std::wstring& text, int minimum, int maximum);

// The value label beside a trackbar, made with the row's format ("%d%%" or "%d").
std::wstring TrackLabel(const wchar_t* format, int value);

// A colour button's caption ("#RRGGBB", upper case) and whether it is written in black
// (the colour's lightness above 128) rather than white.
std::wstring ColourCaption(Rgb colour);
bool ColourCaptionIsBlack(Rgb colour);
