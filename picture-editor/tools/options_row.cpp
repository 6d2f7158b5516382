/*
 * Holds the rules behind the options row. VisibleOptions picks the controls from the shown type,
 * while ShownType and ShownValues pick the object or template that the row reflects. The mapping
 * functions convert between stored values and trackbar positions and labels. OptionsEditor::Apply
 * is the one path a change takes: Write stores it first in a style template, then, when an object
 * is selected, in that object after an undo step whose timing depends on the trackbar phase kept
 * in tracking_.
 */
#include "picture-editor/tools/options_row.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "picture-editor/tools/tool_session.h"

namespace Editor {

namespace {

std::wstring Format(const wchar_t* format, int value) {
    wchar_t buffer[32];
    std::swprintf(buffer, 32, format, value);
    return buffer;
}

bool Valid(const Document& doc, int selected) {
    return selected >= 0 && static_cast<size_t>(selected) < doc.objects.size();
}

// Writes one option into an object; `frame` tells whether it is a frame (or the frame template).
void Write(Object& o, bool frame, int type, int control, int value) {
    switch (control) {
    case kOptColour: {
        const float alpha = o.colour.a;
        o.colour = ColorFromSetting(value);
        if (frame) o.colour.a = alpha;  // the opacity is a separate option
        break;
    }
    case kOptFill: o.fill = ColorFromSetting(value); break;
    case kOptThickness:
        // value is a list index, clamped to 0..13 before it picks the thickness, so an
        // out-of-range index still selects an entry of the table.
        o.thickness = static_cast<float>(kThicknessValues[static_cast<size_t>(
            std::clamp(value, 0, static_cast<int>(kThicknessValues.size()) - 1))]);
        break;
    case kOptFilled: o.filled = value != 0; break;
    case kOptStrength: o.intensity = StrengthIntensity(type, value); break;
    case kOptEllipseArea: o.ellipseArea = value != 0; break;
    case kOptTextBox: o.textBox = value != 0; break;
    case kOptAlignH: o.alignH = std::clamp(value, 0, 2); break;
    case kOptAlignV: o.alignV = std::clamp(value, 0, 2); break;
    case kOptMargin: o.margin = static_cast<float>(std::max(value, 0)); break;
    // The trackbar shows transparency in percent: 0 gives alpha 1, 30 gives 0.7, and the cap of 90
    // keeps alpha at 0.1 or more.
    case kOptOpacity: o.colour.a = 1.0f - std::clamp(value, kOpacityRange.min, kOpacityRange.max) / 100.0f; break;
    case kOptFeather: o.feather = static_cast<float>(std::clamp(value, kFeatherRange.min, kFeatherRange.max)); break;
    default: break;
    }
}

// These four controls report drag phases; every other control is handled as Single in Apply,
// whatever its phase.
bool IsTrackbar(int control) {
    return control == kOptStrength || control == kOptMargin || control == kOptOpacity || control == kOptFeather;
}

}  // namespace

bool OptionsVisibility::IsVisible(int id) const {
    switch (id) {
    case kOptColour: return colour;
    case kOptFill: return fill;
    case kOptThickness: return thickness;
    case kOptFilled: return filled;
    case kOptStrength: return strength;
    case kOptEllipseArea: return ellipseArea;
    case kOptTextBox: return textBox;
    case kOptAlignH: return alignH;
    case kOptAlignV: return alignV;
    case kOptMargin: return margin;
    case kOptOpacity: return opacity;
    case kOptFeather: return feather;
    // The crop tool's ratio buttons have no field of their own; any id from 320 to 329 shares
    // aspect.
    default: return id >= 320 && id <= 329 ? aspect : false;
    }
}

int ShownType(const Document& doc, int selected, int tool) {
    if (Valid(doc, selected)) return doc.objects[static_cast<size_t>(selected)].type;
    return TypeOfTool(tool);
}

const Object& ShownValues(const Document& doc, int selected, const StyleTemplates& templates) {
    if (Valid(doc, selected)) return doc.objects[static_cast<size_t>(selected)];
    return templates.drawing;
}

OptionsVisibility VisibleOptions(int type, bool filled, int tool) {
    OptionsVisibility v;
    if (type < 0) {
        v.aspect = tool == kToolCrop;
        return v;
    }
    const bool region = type == kBlur || type == kMosaic;
    // Blur and mosaic regions have no stroke, so colour and thickness are hidden for them; fill
    // shows for text and callouts always, and for rectangles and ovals only while filled is on.
    v.colour = v.thickness = !region;
    v.filled = type == kRectangle || type == kOval;
    v.fill = type == kText || type == kCallout || (v.filled && filled);
    v.strength = v.feather = v.ellipseArea = region;
    v.textBox = v.alignH = v.alignV = type == kText || type == kCallout;
    v.margin = v.opacity = type == kFrame;
    return v;
}

int ThicknessIndex(float thickness) {
    int best = 0;
    for (int i = 1; i < static_cast<int>(kThicknessValues.size()); ++i) {
        // Strict < keeps the earlier entry on a tie: 7 is 1 away from both 6 and 8 and gets index
        // 4, the value 6.
        if (std::fabs(kThicknessValues[static_cast<size_t>(i)] - thickness) <
            std::fabs(kThicknessValues[static_cast<size_t>(best)] - thickness))
            best = i;
    }
    return best;
}

int BlurPosition(float intensity) {
    const float t = std::clamp((intensity - 2.0f) / 248.0f, 0.0f, 1.0f);
    // Example: intensity 64 gives t = 62/248 = 0.25, whose root 0.5 gives position 100;
    // BlurIntensity(100) gives 0.25 * 248 + 2 = 64 again.
    return static_cast<int>(std::lround(std::sqrt(t) * kBlurPositions));
}

float BlurIntensity(int position) {
    const float p = static_cast<float>(std::clamp(position, 0, kBlurPositions)) / kBlurPositions;
    return p * p * 248.0f + 2.0f;
}

Range StrengthRange(int type) {
    if (type == kMosaic) return {static_cast<int>(ToolSession::kMinMosaic), static_cast<int>(ToolSession::kMaxMosaic)};
    return {0, kBlurPositions};
}

int StrengthPosition(int type, float intensity) {
    if (type == kMosaic) {
        const Range r = StrengthRange(kMosaic);
        return std::clamp(static_cast<int>(std::lround(intensity)), r.min, r.max);
    }
    return BlurPosition(intensity);
}

float StrengthIntensity(int type, int position) {
    if (type == kMosaic) {
        const Range r = StrengthRange(kMosaic);
        return static_cast<float>(std::clamp(position, r.min, r.max));
    }
    return BlurIntensity(position);
}

Range MarginRange(uint32_t imageW, uint32_t imageH, float thickness) {
    // Example: 800 by 600 with thickness 8 gives 300 - 8 = 292; a 30 by 30 image with thickness 10
    // gives 5, raised to the floor of 20.
    const float half = static_cast<float>(std::min(imageW, imageH)) / 2 - thickness;
    return {0, std::max(20, static_cast<int>(half))};
}

std::wstring PixelLabel(int value) { return Format(L"%d px", value); }
std::wstring PercentLabel(int value) { return Format(L"%d%%", value); }
std::wstring StrengthLabel(float intensity) { return Format(L"%d", static_cast<int>(std::lround(intensity))); }

bool OptionsEditor::Apply(Document& doc, StyleTemplates& templates, int selected, int type,
                          const OptionChange& change) {
    const bool valid = Valid(doc, selected);
    const bool frame = valid && doc.objects[static_cast<size_t>(selected)].type == kFrame;
    // The template takes the change even with nothing selected, so the next drawn object inherits
    // it.
    Write(frame ? templates.frame : templates.drawing, frame, type, change.control, change.value);

    bool push = true;
    if (IsTrackbar(change.control)) {
        if (change.phase == TrackPhase::Track) {
            // The first Track message of a drag pushes; the rest skip it until End clears
            // tracking_ again. Single pushes every time.
            push = !tracking_;
            tracking_ = true;
        } else if (change.phase == TrackPhase::End) {
            push = false;
            tracking_ = false;
        }
    }
    if (!valid) return false;
    if (push) doc.Push();
    // End still writes its value to the object, only without an undo step.
    Write(doc.objects[static_cast<size_t>(selected)], frame, type, change.control, change.value);
    return true;
}

}  // namespace Editor
