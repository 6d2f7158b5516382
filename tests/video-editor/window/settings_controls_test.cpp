/*
 * Tests the functions behind the settings controls with no window: parsing typed numbers, storing
 * values into EditSettings with clamping and an effect that tells the preview what to redo, and
 * the captions and labels for colour buttons and trackbars.
 */
#include <gtest/gtest.h>

#include "video-editor/window/control_ids.h"
#include "video-editor/window/section_table.h"
#include "video-editor/window/settings_controls.h"

TEST(ParseNumberField, DigitsSignAndTheRange) {
    struct Case {
        const wchar_t* text;
        int minimum, maximum, expected;
    } cases[] = {
        {L"0", 1, 100, 1},         {L"150", 1, 100, 100},    {L"42", 1, 100, 42},     {L"abc", -360, 360, -360},
        {L"", 6, 1000, 6},         {L"-45", -360, 360, -45}, {L"-", -360, 360, -360}, {L"12px", 6, 1000, 12},
        {L" 7", 0, 500, 7},        {L"99999999999999999999", 0, 2000, 2000},          {L"-99999999999", -360, 360, -360},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseNumberField(c.text, c.minimum, c.maximum), c.expected) << c.text;
}

TEST(StoreSettingValue, EveryNumberIsClampedIntoItsRange) {
    for (const Section& section : EditSections()) {
        for (const SectionRow& row : section.rows) {
            // Only Number and Track rows have a range; a value 1000 past either end must be
            // clamped to that end.
            if (row.kind != RowKind::Number && row.kind != RowKind::Track) continue;
            EditSettings s;
            // The result converts to bool: it is empty for ids the function does not handle, as
            // kIdConvert shows below, and otherwise holds repaint and reprocess flags.
            ASSERT_TRUE(StoreSettingValue(s, row.id, row.maximum + 1000)) << row.id;
            EXPECT_EQ(SettingValue(s, row.id), row.maximum) << row.id;
            StoreSettingValue(s, row.id, row.minimum - 1000);
            EXPECT_EQ(SettingValue(s, row.id), row.minimum) << row.id;
        }
    }
}

TEST(StoreSettingValue, ChecksRadiosAndWhatTheyAskOfThePreview) {
    EditSettings s;
    s.blurRadiusX = 30;
    s.blurRadiusY = 10;
    auto effect = StoreSettingValue(s, kIdBlurCircle, 1);
    ASSERT_TRUE(effect);
    EXPECT_EQ(s.blurShape, BlurShape::Circle);
    EXPECT_EQ(s.blurRadiusX, 30);
    // Both radii become the larger one: the larger of 30 and 10 is 30.
    EXPECT_EQ(s.blurRadiusY, 30);  // the circle takes the larger radius
    EXPECT_TRUE(effect->reprocess);

    effect = StoreSettingValue(s, kIdAudioOff, 1);
    EXPECT_TRUE(s.audioOff);
    EXPECT_FALSE(effect->repaint);  // only the flag

    effect = StoreSettingValue(s, kIdBorderEnabled, 1);
    EXPECT_TRUE(s.borderEnabled);
    EXPECT_TRUE(effect->repaint);
    EXPECT_FALSE(effect->reprocess);

    EXPECT_TRUE(StoreSettingValue(s, kIdGrayscale, 1)->reprocess);
    EXPECT_TRUE(StoreSettingValue(s, kIdBlurStrength, 30)->reprocess);
    EXPECT_FALSE(StoreSettingValue(s, kIdCaptionFontSize, 30)->reprocess);
    // The preset index 12 is clamped to 8, the last of the nine presets.
    StoreSettingValue(s, kIdAspect, 12);
    EXPECT_EQ(s.aspectPreset, 8);
    StoreSettingValue(s, kIdCaptionAngle, -500);
    EXPECT_EQ(s.captionAngle, -360.0);
    EXPECT_FALSE(StoreSettingValue(s, kIdConvert, 1));
}

TEST(ColourCaption, UpperCaseHexAndTheTextColourByLightness) {
    EXPECT_EQ(ColourCaption({255, 0, 16}), L"#FF0010");
    EXPECT_TRUE(ColourCaptionIsBlack({255, 255, 255}));
    EXPECT_FALSE(ColourCaptionIsBlack({0, 0, 0}));
    // Lightness is (max + min) / 2 over the channels; the text is black only when it is above 128,
    // so 128 exactly, from 255 and 1, gives white.
    EXPECT_FALSE(ColourCaptionIsBlack({255, 0, 0}));   // lightness 127.5
    EXPECT_TRUE(ColourCaptionIsBlack({255, 255, 2}));  // 128.5
    EXPECT_FALSE(ColourCaptionIsBlack({255, 255, 1}));  // 128
}

TEST(TrackLabel, UsesTheRowsFormat) {
    // The row's format is printf-style, so %% prints a literal percent sign.
    EXPECT_EQ(TrackLabel(L"%d%%", 50), L"50%");
    EXPECT_EQ(TrackLabel(L"%d", -20), L"-20");
}
