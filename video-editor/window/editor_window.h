#pragma once
// The video editor's main window ("KPMainWindow"): the preview canvas above the timeline and the
// frame button on the left; on the right the files panel, the scrolling panel of edit sections
// and the conversion panel; the status bar at the bottom. The window translates its controls'
// messages into calls on the edit settings, the pieces, the frame worker and the ffmpeg runner.
#include <windows.h>
#include <shellapi.h>
#include <d2d1.h>
#include <dwrite.h>
#include <wincodec.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "video-editor/canvas/preview_canvas.h"
#include "video-editor/export/ffmpeg_job.h"
#include "video-editor/ffmpeg/ffmpeg_runner.h"
#include "video-editor/overlay/editor_overlay_painter.h"
#include "video-editor/preview/frame_worker.h"
#include "video-editor/settings/edit_settings.h"
#include "video-editor/timeline/piece.h"
#include "video-editor/timeline/timeline_view.h"

// The process-wide drawing and imaging factories, made at start-up.
struct GraphicsFactories {
    ID2D1Factory* d2d = nullptr;
    IDWriteFactory* dwrite = nullptr;
    IWICImagingFactory* wic = nullptr;
};

class EditorWindow {
public:
    EditorWindow(HINSTANCE instance, GraphicsFactories factories);
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    // Registers the window classes, creates the window with every control, loads settings.json
    // into the controls and shows it. False when the window cannot be made.
    bool Create(int showCommand);
    HWND hwnd() const { return hwnd_; }

    // Any control of the window by its number, wherever it sits; null when there is none.
    HWND Control(int id) const;
    HWND StatusBar() const { return status_; }
    PreviewCanvas& Canvas() { return canvas_; }
    const EditSettings& Settings() const { return settings_; }
    float Scale() const { return scale_; }
    const PieceList& Pieces() const { return pieces_; }
    TimelineView& Timeline() { return timeline_; }
    bool Playing() const { return playing_; }

    // Opens a video: from the open dialog, a drop or the command line.
    void OpenVideo(const std::wstring& path);
    // The "Конвертировать" button: the checks, the job, the run.
    void StartVideoExport();
    const FfmpegJob& Job() const { return job_; }
    // Tests preview through ffmpeg alone (the source reader's answers differ between systems).
    void SetReaderChoice(ReaderChoice choice) { readerChoice_ = choice; }
    bool Opening() const { return opening_; }
    bool HasSound() const { return hasSound_; }
    bool Converting() const { return runner_.IsRunning(); }

private:
    static LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMain(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT HandlePanel(HWND panel, UINT msg, WPARAM wParam, LPARAM lParam);

    void MakeFonts();
    HWND MakeChild(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, const RECT& r, int id,
                   DWORD exStyle = 0, HFONT font = nullptr);
    void BuildFilesPanel();
    void BuildSections();
    void BuildConvertPanel();
    void FillFontList();
    void Layout();
    void ScrollSectionsTo(int offset);

    void OnCommand(int id, int code, HWND control);
    void OnTrackbar(HWND trackbar);
    void OnDrawItem(const DRAWITEMSTRUCT& item);
    void OnDropFiles(HDROP drop);
    void PushSettingsToControls();
    void SetNumberField(int id, int value);
    void UpdateTrackLabel(int id);
    void EnableBackgroundControls();
    void RefreshCropReadout();
    void ChooseColour(int id);
    void RepaintCanvas();

    void ChooseInputFile();
    void ChooseOutputFile();
    void ChooseLogo();
    void EditPieces(int command);
    void RefreshSelectionReadout();
    void SaveFrame();
    void SetStatus(const std::wstring& text);
    void OnTimelineChanged(int what);
    void OnTimer(UINT_PTR id);
    void TogglePlayback();
    void StopPlayback();
    void RequestFrame(double seconds);
    void StartRun();
    void OnProgressLine(std::unique_ptr<std::string> line);
    void OnLogLine(std::unique_ptr<std::string> line);
    void OnFfmpegDone(DWORD exitCode);
    void CancelExport();
    void OnOpened(std::unique_ptr<OpenResult> result);
    void OnFrame(std::unique_ptr<VideoFrame> frame);
    void OnClose();
    void OnDestroy();
    void LoadSettings();

    HINSTANCE instance_;
    GraphicsFactories factories_;
    HWND hwnd_ = nullptr;
    HWND status_ = nullptr;
    HWND filesPanel_ = nullptr, sectionsPanel_ = nullptr, sectionsInner_ = nullptr, convertPanel_ = nullptr;
    HWND frameButton_ = nullptr;
    HFONT font_ = nullptr, titleFont_ = nullptr, logFont_ = nullptr;
    float scale_ = 1;
    int filesHeight_ = 0, convertHeight_ = 0, contentHeight_ = 0, scroll_ = 0;
    bool filling_ = false;
    std::map<int, HWND> controls_;
    std::vector<HWND> hints_;

    EditSettings settings_;
    PreviewCanvas canvas_;
    std::wstring inputPath_, outputPath_;
    double duration_ = 0, fps_ = 25;
    bool videoOpen_ = false;
    PieceList pieces_;
    TimelineView timeline_;
    bool playing_ = false;
    double playPosition_ = 0;
    DWORD lastTick_ = 0;
    bool seekPending_ = false;
    bool throttleRunning_ = false;
    double pendingSeek_ = 0;
    bool hasSound_ = false;
    std::wstring confirmedOutput_;  // the file picked in the save dialog, which asked about replacing it
    EditorOverlayPainter painter_;
    FfmpegJob job_;
    FfmpegRunner runner_;
    bool cancelled_ = false;
    std::unique_ptr<FrameWorker> worker_;
    ReaderChoice readerChoice_ = ReaderChoice::Best;
    bool opening_ = false;
};

// The video extensions a drop opens, lower case with the dot.
bool IsDroppableVideo(const std::wstring& path);
