/*
 * Converts between the settings' integer fields and the two template Object records, in both
 * directions. Colours pass through the 0x00BBGGRR packing. Frame opacity is stored as a 0..100
 * transparency percentage mapped to alpha. Float values written back are rounded to whole numbers,
 * so a load-and-save cycle keeps only integer precision.
 */
#include "picture-editor/document/style_templates.h"

#include <algorithm>
#include <cmath>

namespace Editor {

namespace {

// E.g. 0.5 gives 127.5, rounded to 128; 1.2 is clamped to 1 and gives 255.
int Channel(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

int Round(float v) { return static_cast<int>(std::lround(v)); }

}  // namespace

Color ColorFromSetting(int bgr) {
    // E.g. 0x0000FF gives r 1, g 0, b 0.
    return {(bgr & 0xFF) / 255.0f, ((bgr >> 8) & 0xFF) / 255.0f, ((bgr >> 16) & 0xFF) / 255.0f, 1.0f};
}

int ColorToSetting(const Color& colour) {
    return Channel(colour.r) | (Channel(colour.g) << 8) | (Channel(colour.b) << 16);
}

StyleTemplates TemplatesFromSettings(const Settings& s) {
    StyleTemplates t;
    Object& d = t.drawing;
    d.colour = ColorFromSetting(s.EditorColor);
    d.fill = ColorFromSetting(s.EditorFillColor);
    d.thickness = static_cast<float>(s.EditorThickness);
    d.intensity = static_cast<float>(s.EditorIntensity);
    d.feather = static_cast<float>(s.EditorFeather);
    d.filled = s.EditorFilled;
    d.ellipseArea = s.EditorEllipseArea;
    d.textBox = s.EditorTextBox;
    d.alignH = s.EditorAlignH;
    d.alignV = s.EditorAlignV;

    Object& f = t.frame;
    f.type = kFrame;
    f.colour = ColorFromSetting(s.EditorFrameColor);
    // E.g. setting 25 gives alpha 0.75; setting 0 gives a fully opaque frame.
    f.colour.a = 1.0f - s.EditorFrameOpacity / 100.0f;
    f.thickness = static_cast<float>(s.EditorFrameThickness);
    f.margin = static_cast<float>(s.EditorFrameMargin);
    return t;
}

void TemplatesToSettings(const StyleTemplates& t, Settings& s) {
    const Object& d = t.drawing;
    s.EditorColor = ColorToSetting(d.colour);
    s.EditorFillColor = ColorToSetting(d.fill);
    s.EditorThickness = Round(d.thickness);
    s.EditorIntensity = Round(d.intensity);
    s.EditorFeather = Round(d.feather);
    s.EditorFilled = d.filled;
    s.EditorEllipseArea = d.ellipseArea;
    s.EditorTextBox = d.textBox;
    s.EditorAlignH = d.alignH;
    s.EditorAlignV = d.alignV;

    const Object& f = t.frame;
    s.EditorFrameColor = ColorToSetting(f.colour);
    // The inverse of the load: alpha 0.75 gives 25.
    s.EditorFrameOpacity = Round((1.0f - f.colour.a) * 100.0f);
    s.EditorFrameThickness = Round(f.thickness);
    s.EditorFrameMargin = Round(f.margin);
}

}  // namespace Editor
