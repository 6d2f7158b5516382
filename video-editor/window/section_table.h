#pragma once
// The edit sections of the right column as data: every row with its kind, label, control number,
// range and the format of its value label. The window builds its controls from this table and the
// layout places them; tests read both.
#include <vector>

enum class RowKind {
    Check,        // a check box
    Button,       // a push button
    Edit,         // label + edit
    Number,       // label + edit with an up-down control + unit
    Colour,       // label + owner-drawn colour button
    Track,        // label + trackbar + value label
    Combo,        // label + drop-down list
    Radios,       // label + three radio buttons (ids id, id + 1, id + 2)
    Hint,         // grey static text of `lines` lines
    Readout,      // static text of `lines` lines
    PathButton,   // label + read-only edit + push button
};

struct SectionRow {
    RowKind kind;
    const wchar_t* label;  // for Radios: the row label; the three captions are in `choices`
    int id;
    int minimum = 0;
    int maximum = 0;
    const wchar_t* unitOrFormat = nullptr;  // Number: the unit; Track: the value label's format
    int lines = 1;                          // Hint and Readout
    const wchar_t* const* choices = nullptr;
    int secondId = 0;                       // PathButton: the button's number; Readout/path: none
    const wchar_t* secondLabel = nullptr;   // PathButton: the button's caption
};

struct Section {
    const wchar_t* title;
    std::vector<SectionRow> rows;
};

const std::vector<Section>& EditSections();

// The row with this control number (the up-down and value-label numbers included), or null.
const SectionRow* FindRow(int id);
