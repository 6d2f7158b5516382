/*
 * Links control numbers to EditSettings fields through two tables of member pointers: clamped
 * integers and flags. A switch covers the few controls that need their own handling. SettingValue
 * reads a field for its control, and StoreSettingValue writes a control's value back.
 * StoreSettingValue also reports whether the preview needs only a repaint or must rerun its colour
 * or blur stage. The remaining functions parse typed numbers and format the texts shown on value
 * labels and colour buttons.
 */
#include "video-editor/window/settings_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>

#include "video-editor/window/control_ids.h"

namespace {

// An integer setting edited by a number field or trackbar. It carries the range that stored values
// are clamped into and whether a change reruns the colour or blur stage.
struct IntField {
    int id;
    std::int32_t EditSettings::*field;
    int minimum;
    int maximum;
    bool reprocess;
};

// Each range here equals the one on the section row with the same number; keep the two equal. Only
// the blur and the brightness and contrast values ask for a reprocess.
const IntField kIntFields[] = {
    {kIdBorderThickness, &EditSettings::borderThickness, 1, 100, false},
    {kIdBorderOffset, &EditSettings::borderOffset, 0, 500, false},
    {kIdBlurStrength, &EditSettings::blurStrength, 1, 100, true},
    {kIdBlurFeather, &EditSettings::blurFeather, 0, 200, true},
    {kIdBrightness, &EditSettings::brightness, -100, 100, true},
    {kIdContrast, &EditSettings::contrast, -100, 100, true},
    {kIdCaptionFontSize, &EditSettings::captionFontSize, 6, 1000, false},
    {kIdCaptionBackgroundOpacity, &EditSettings::captionBackgroundOpacity, 0, 100, false},
    {kIdWatermarkFontSize, &EditSettings::watermarkFontSize, 6, 1000, false},
    {kIdWatermarkAngle, &EditSettings::watermarkAngle, -360, 360, false},
    {kIdWatermarkOpacity, &EditSettings::watermarkOpacity, 0, 100, false},
    {kIdWatermarkGap, &EditSettings::watermarkGap, 0, 2000, false},
    {kIdLogoOpacity, &EditSettings::logoOpacity, 0, 100, false},
};

// A check-box setting, with whether a change reruns the processing stage and whether it repaints
// the preview.
struct BoolField {
    int id;
    bool EditSettings::*field;
    bool reprocess;
    bool repaint;
};

// The audio flag asks for neither a repaint nor a reprocess.
const BoolField kBoolFields[] = {
    {kIdCropEnabled, &EditSettings::cropEnabled, false, true},
    {kIdBorderEnabled, &EditSettings::borderEnabled, false, true},
    {kIdBlurEnabled, &EditSettings::blurEnabled, true, true},
    {kIdGrayscale, &EditSettings::grayscale, true, true},
    {kIdAudioOff, &EditSettings::audioOff, false, false},
    {kIdCaptionEnabled, &EditSettings::captionEnabled, false, true},
    {kIdCaptionBackground, &EditSettings::captionBackgroundEnabled, false, true},
    {kIdWatermarkEnabled, &EditSettings::watermarkEnabled, false, true},
    {kIdLogoEnabled, &EditSettings::logoEnabled, false, true},
};

}  // namespace

std::optional<int> SettingValue(const EditSettings& s, int id) {
    for (const IntField& f : kIntFields)
        if (f.id == id) return s.*f.field;
    for (const BoolField& f : kBoolFields)
        if (f.id == id) return (s.*f.field) ? 1 : 0;
    switch (id) {
    case kIdAspect: return s.aspectPreset;
    case kIdBlurEllipse:
    case kIdBlurCircle:
    case kIdBlurRectangle: return static_cast<int>(s.blurShape);
    // The caption angle is rounded to the nearest whole degree, so 45.6 shows as 46, and is kept
    // within ±360.
    case kIdCaptionAngle: return static_cast<int>(std::clamp(std::lround(s.captionAngle), -360L, 360L));
    default: return std::nullopt;
    }
}

std::optional<ControlEffect> StoreSettingValue(EditSettings& s, int id, int value) {
    for (const IntField& f : kIntFields) {
        if (f.id != id) continue;
        s.*f.field = std::clamp(value, f.minimum, f.maximum);
        return ControlEffect{true, f.reprocess};
    }
    for (const BoolField& f : kBoolFields) {
        if (f.id != id) continue;
        s.*f.field = value != 0;
        return ControlEffect{f.repaint, f.reprocess};
    }
    switch (id) {
    // The list index is clamped into the preset range. The default effect is a repaint without a
    // reprocess.
    case kIdAspect: s.aspectPreset = std::clamp(value, 0, kAspectPresetCount - 1); return ControlEffect{};
    case kIdBlurEllipse:
    case kIdBlurCircle:
    case kIdBlurRectangle: {
        // The radio's index is cast straight to BlurShape, so the radio order must follow the
        // enum's order.
        s.blurShape = static_cast<BlurShape>(std::clamp(value, 0, 2));
        // Turning on the circle makes both radii the larger one: radii 40 and 25 become 40 and 40.
        if (s.blurShape == BlurShape::Circle) s.blurRadiusX = s.blurRadiusY = std::max(s.blurRadiusX, s.blurRadiusY);
        return ControlEffect{true, true};
    }
    // A typed whole number replaces the fractional angle a drag on the preview may have left.
    case kIdCaptionAngle: s.captionAngle = std::clamp(value, -360, 360); return ControlEffect{};
    default: return std::nullopt;
    }
}

// The pointer refers into the given settings and is valid only while they are.
Rgb* SettingColour(EditSettings& s, int id) {
    switch (id) {
    case kIdBorderColor: return &s.borderColor;
    case kIdCaptionColor: return &s.captionColor;
    case kIdCaptionBackgroundColor: return &s.captionBackgroundColor;
    case kIdWatermarkColor: return &s.watermarkColor;
    default: return nullptr;
    }
}

int ParseNumberField(const std::wstring& text, int minimum, int maximum) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
    bool negative = false;
    // Either sign is consumed, but only '-' makes the value negative.
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
    long long value = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        digits = true;
        // Capping at 2^40 keeps a long run of digits from overflowing long long. The cap lies
        // above any int range, so the clamp below still yields the maximum.
        value = std::min<long long>(value * 10 + (text[i] - L'0'), 1LL << 40);  // far beyond any range
    }
    // This branch covers empty text, a lone sign and text such as "abc". For example, " -12px" in
    // −360..360 gives −12.
    if (!digits) return minimum;
    if (negative) value = -value;
    return static_cast<int>(std::clamp<long long>(value, minimum, maximum));
}

std::wstring TrackLabel(const wchar_t* format, int value) {
    wchar_t text[32];
    // The format must consume exactly one int.
    std::swprintf(text, 32, format, value);
    return text;
}

std::wstring ColourCaption(Rgb c) {
    wchar_t text[16];
    // Each channel is printed as two upper-case hex digits: {255, 128, 0} gives "#FF8000".
    std::swprintf(text, 16, L"#%02X%02X%02X", c.r, c.g, c.b);
    return text;
}

bool ColourCaptionIsBlack(Rgb c) {
    const int hi = std::max({c.r, c.g, c.b});
    const int lo = std::min({c.r, c.g, c.b});
    // Lightness is the mean of the largest and smallest channels. {255, 200, 10} gives 132.5, so
    // black text; {200, 100, 50} gives 125, so white text.
    return (hi + lo) / 2.0 > 128;
}
