#pragma once
// The style templates of the picture editor: the drawing template new objects are made from and
// the frame template of the frame command, filled from the settings at start and written back
// at the end. Colours are stored in the settings as 0x00BBGGRR.
#include "common/settings.h"
#include "picture-editor/document/editor_object.h"

namespace Editor {

struct StyleTemplates {
    Object drawing;
    Object frame;
};

// 0x00BBGGRR -> each byte / 255, alpha 1.
Color ColorFromSetting(int bgr);
// Each channel clamped to 0..1, times 255, rounded; alpha is not stored.
int ColorToSetting(const Color& colour);

StyleTemplates TemplatesFromSettings(const Settings& settings);
// Writes both templates' values back, rounded to whole numbers.
void TemplatesToSettings(const StyleTemplates& templates, Settings& settings);

}  // namespace Editor
