#pragma once
// The rules of the options row above the canvas: which controls a type shows, the trackbar
// mappings and labels, and how one change reaches the style template and the selected object.
#include <array>
#include <string>

#include "picture-editor/document/document.h"
#include "picture-editor/document/editor_object.h"
#include "picture-editor/document/style_templates.h"

namespace Editor {

enum OptionControl : int {
    kOptColour = 300,       // "Цвет"
    kOptFill = 301,         // "Заливка"
    kOptThickness = 302,    // "Толщина:" drop-down list
    kOptFilled = 304,       // "Заливать фигуры"
    kOptStrength = 305,     // "Сила:" trackbar
    kOptEllipseArea = 306,  // "Овальная область"
    kOptTextBox = 308,      // "Рамка у текста"
    kOptAlignH = 309,       // "По гориз.:" list
    kOptAlignV = 310,       // "По верт.:" list
    kOptMargin = 311,       // "Отступ:" trackbar (frames)
    kOptOpacity = 312,      // "Прозрачность:" trackbar (frames)
    kOptFeather = 313,      // "Мягкий край:" trackbar
};

struct OptionsVisibility {
    bool colour = false;     // 300
    bool fill = false;       // 301
    bool thickness = false;  // 302 with its label
    bool filled = false;     // 304
    bool strength = false;   // 305 with its label and value label
    bool ellipseArea = false;  // 306
    bool textBox = false;    // 308
    bool alignH = false;     // 309 with its label
    bool alignV = false;     // 310 with its label
    bool margin = false;     // 311 with its labels
    bool opacity = false;    // 312 with its labels
    bool feather = false;    // 313 with its labels
    bool aspect = false;     // the crop tool's ratio buttons 320..329

    bool IsVisible(int controlId) const;
};

// The type the row is about: the selected object's type, else the type the current tool makes
// (-1 for the selection and crop tools with nothing selected).
int ShownType(const Document& doc, int selected, int tool);
// The values the row shows: the selected object, else the drawing template.
const Object& ShownValues(const Document& doc, int selected, const StyleTemplates& templates);
// type -1 with the crop tool shows the ratio buttons; with any other tool nothing.
OptionsVisibility VisibleOptions(int type, bool filled, int tool);

inline constexpr std::array<int, 14> kThicknessValues = {1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128};
// The list entry for a thickness: the nearest value (the lower one on a tie).
int ThicknessIndex(float thickness);

// "Сила:" for blur: range 0..200 on a square-root scale of 2..250.
inline constexpr int kBlurPositions = 200;
int BlurPosition(float intensity);
float BlurIntensity(int position);
// The trackbar range and position for the strength of a type (blur or mosaic).
struct Range {
    int min = 0, max = 0;
};
Range StrengthRange(int type);
int StrengthPosition(int type, float intensity);
float StrengthIntensity(int type, int position);
// "Отступ:" range for a frame of that thickness on an image of that size.
Range MarginRange(uint32_t imageW, uint32_t imageH, float thickness);
inline constexpr Range kOpacityRange{0, 90};
inline constexpr Range kFeatherRange{0, 200};

std::wstring PixelLabel(int value);    // "%d px"
std::wstring PercentLabel(int value);  // "%d%%"
std::wstring StrengthLabel(float intensity);  // the intensity as an integer

// How a control's message reaches the options: trackbars push one undo step per drag.
enum class TrackPhase {
    Single,  // a click, a list choice, a key or page step of a trackbar: one undo step
    Track,   // a thumb-tracking message: the first of a drag pushes, the rest do not
    End,     // the end of tracking: no undo step, the drag is over
};

// One change in the options row. `value` is the control's raw value: a COLORREF (0x00BBGGRR)
// for the colour buttons, the list index for the lists, 0/1 for the check boxes, the trackbar
// position for the trackbars.
struct OptionChange {
    int control = 0;
    int value = 0;
    TrackPhase phase = TrackPhase::Single;
};

class OptionsEditor {
public:
    // Applies a change to the template (the frame template when a frame is selected, else the
    // drawing one) and, when an object is selected, to it after one undo push. `type` is the
    // row's ShownType. Returns true when the selected object changed.
    bool Apply(Document& doc, StyleTemplates& templates, int selected, int type, const OptionChange& change);

private:
    bool tracking_ = false;  // the current trackbar drag has pushed its undo step
};

}  // namespace Editor
