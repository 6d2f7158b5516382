#pragma once
// The user's preferences of the main program and the picture editor, kept as named values under
// HKEY_CURRENT_USER\Software\ZAV\Glimra. Loaded once at start-up and always saved whole.
#include <windows.h>

#include <string>

#include "common/view_mode.h"

inline constexpr const wchar_t* kSettingsKey = L"Software\\ZAV\\Glimra";

struct Settings {
    bool EnlargeSmall = false;
    bool ShrinkLarge = true;
    bool HighQuality = true;
    int ViewMode = 0;  // a ::ViewMode as stored; View() and SetView() read and write it typed
    int ThumbSize = 128;
    bool VideoThumbnails = true;
    bool LoopNavigation = false;
    bool PreloadNeighbors = true;
    bool ShowHiddenFiles = false;
    int BgColor = 0;
    bool ViewerWindowed = false;
    int ViewX = CW_USEDEFAULT;
    int ViewY = CW_USEDEFAULT;
    int ViewW = 1100;
    int ViewH = 800;
    bool ViewMax = true;
    bool JsonFormat = true;
    bool JsonWordWrap = true;
    int TreeWidth = 230;
    int PreviewWidth = 460;
    int WinX = CW_USEDEFAULT;
    int WinY = CW_USEDEFAULT;
    int WinW = 1200;
    int WinH = 760;
    bool WinMax = false;
    int SortColumn = 0;
    bool SortAsc = true;
    int StartFolderMode = 0;
    std::wstring StartFolder;
    int Column[4] = {280, 100, 150, 170};  // stored as Column0 .. Column3
    bool ColumnsCustom = false;
    int ConvFormat = 0;
    int ConvQuality = 88;
    int ConvSubsampling = 2;
    bool ConvKeepMetadata = true;
    bool ConvInterlaced = false;
    int ConvPngFilter = 0;
    bool ConvSameFolder = true;
    std::wstring ConvOutputFolder;
    std::wstring ConvSuffix;
    bool ConvDeleteOriginals = false;
    int ConvOverwrite = 0;
    bool RenameUsePattern = true;
    std::wstring RenamePattern = L"Фото_###";
    int RenameStartAt = 1;
    int RenameCase = 0;
    std::wstring RenameFind;
    std::wstring RenameReplace;
    std::wstring LastFolder;
    int EditorColor = 0x0000FF;
    int EditorFillColor = 0x00FFFF;
    int EditorThickness = 3;
    int EditorIntensity = 12;
    int EditorFeather = 0;
    bool EditorFilled = false;
    bool EditorEllipseArea = false;
    bool EditorTextBox = true;
    int EditorAlignH = 0;
    int EditorAlignV = 0;
    int EditorFrameColor = 0xFFFFFF;
    int EditorFrameThickness = 12;
    int EditorFrameMargin = 20;
    int EditorFrameOpacity = 0;
    int EditorPanButton = 1;
    bool EditorResetTool = true;
    std::wstring PrintPrinter;
    int PrintDpi = 300;
    bool PrintLandscape = false;
    int PrintScaleMode = 0;
    int PrintScalePercent = 100;
    int PrintAlignH = 1;
    int PrintAlignV = 1;
    double PrintMarginLeft = 10.0;
    double PrintMarginTop = 10.0;
    double PrintMarginRight = 10.0;
    double PrintMarginBottom = 10.0;

    // Reads every value that exists and is of the right type, then applies the read-time
    // corrections. The key path is for tests; the programs use the default.
    void Load(const wchar_t* keyPath = kSettingsKey);
    // Writes the whole record. Failures are silent.
    void Save(const wchar_t* keyPath = kSettingsKey) const;

    // Field by field, so that a saved and reloaded record can be compared whole.
    bool operator==(const Settings&) const = default;

    ::ViewMode View() const { return ViewModeFromStored(ViewMode); }
    void SetView(::ViewMode mode) { ViewMode = StoredViewMode(mode); }
};

// The process-wide record, built with the defaults on first use.
Settings& GetSettings();
