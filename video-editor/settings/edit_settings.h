#pragma once
// Every choice of the edit in one record: crop, blur region, border, colour correction, sound,
// caption, watermark and logo. Coordinates and sizes are in pixels of the source video, before
// any crop. The main window owns the record; the preview draws from it, the export builder gets
// a copy, and part of it survives between runs in settings.json.
#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// One row of the crop format table: the label the combo box shows (and settings.json stores)
// and the ratio; 0:0 is free.
struct AspectPreset {
    const wchar_t* label;
    int ratioX;
    int ratioY;
};
inline constexpr int kAspectPresetCount = 9;
extern const AspectPreset kAspectPresets[kAspectPresetCount];

enum class BlurShape : std::int32_t { Ellipse = 0, Circle = 1, Rectangle = 2 };

// The logo picture: its path, its natural size and, for a raster picture, its pixels (32-bit
// premultiplied B, G, R, A rows without gaps).
struct LogoImage {
    std::wstring path;
    bool isSvg = false;
    float naturalWidth = 0;
    float naturalHeight = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;
    std::vector<std::uint8_t> pixels;
    int loadCounter = 0;  // 0: nothing loaded
    bool Loaded() const { return loadCounter != 0; }
};

struct EditSettings {
    std::int32_t sourceWidth = 0, sourceHeight = 0;

    bool cropEnabled = false;
    std::int32_t aspectPreset = 0;
    std::int32_t cropX = 0, cropY = 0, cropWidth = 0, cropHeight = 0;

    bool blurEnabled = false;
    BlurShape blurShape = BlurShape::Ellipse;
    std::int32_t blurCenterX = 0, blurCenterY = 0, blurRadiusX = 0, blurRadiusY = 0;
    std::int32_t blurStrength = 50;  // 1..100 %
    std::int32_t blurFeather = 0;    // 0..200

    bool borderEnabled = false;
    Rgb borderColor{255, 255, 255};
    std::int32_t borderThickness = 5;  // 1..100
    std::int32_t borderOffset = 20;    // 0..500

    bool captionEnabled = false;
    std::wstring captionText = L"Sample";
    std::int32_t captionX = 40, captionY = 40;
    double captionAngle = 0;  // degrees, -360..360
    std::wstring captionFontFamily = L"Arial";
    std::int32_t captionFontSize = 48;  // 6..1000
    Rgb captionColor{255, 255, 255};
    bool captionBackgroundEnabled = true;
    Rgb captionBackgroundColor{0, 0, 0};
    std::int32_t captionBackgroundOpacity = 50;  // 0..100

    bool watermarkEnabled = false;
    std::wstring watermarkText = L"Watermark";
    std::int32_t watermarkAngle = 45;      // -360..360
    std::int32_t watermarkFontSize = 64;   // 6..1000
    Rgb watermarkColor{255, 255, 255};
    std::int32_t watermarkOpacity = 30;    // 0..100
    std::int32_t watermarkGap = 80;        // 0..2000

    bool logoEnabled = false;
    LogoImage logo;
    std::int32_t logoX = 40, logoY = 40;
    std::int32_t logoWidth = 0;  // 0: not chosen yet; the height follows the picture
    std::int32_t logoOpacity = 100;

    bool grayscale = false;
    std::int32_t brightness = 0;  // -100..100
    std::int32_t contrast = 0;    // -100..100
    bool audioOff = false;
};

// Re-derives the geometry fields for a newly opened video of w x h (crop to the whole frame,
// blur region, caption and logo positions, logo width). Re-applying the aspect preset to the
// crop when crop is on is the caller's (it belongs to the canvas).
void DeriveGeometry(EditSettings& settings, int width, int height);

// Sets the crop rectangle to the largest one of the chosen format centred in the frame (the whole
// frame for the free format). Nothing without a frame size.
void ApplyAspectPreset(EditSettings& settings);
