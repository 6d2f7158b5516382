/*
 * The main editor window: it creates and lays out the preview canvas, the timeline, the right-hand
 * panels built from the section tables, and the status bar. Control notifications are routed into
 * settings_, from which the canvas and the export are built. A FrameWorker opens videos and
 * decodes frames, and runner_ executes ffmpeg for an export. Both send results back as posted
 * messages carrying owned payloads. Opened videos and frames are checked against the worker's
 * current generation so late results are dropped. Timeline notifications, piece edits and two
 * timers keep pieces_, the timeline, the read-out and the playback position in step. Destruction
 * stops the worker and the run, drains their queued payloads, finishes any reported export and
 * deletes temporary files before quitting.
 */
#include "video-editor/window/editor_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <set>

#include "common/app_identity.h"
#include "common/posted_payload.h"
#include "video-editor/export/export_checks.h"
#include "video-editor/export/output_path.h"
#include "video-editor/ffmpeg/export_log.h"
#include "video-editor/ffmpeg/ffmpeg_process.h"
#include "video-editor/ffmpeg/progress_line.h"
#include "video-editor/image/image_file.h"
#include "video-editor/image/temp_overlay.h"
#include "video-editor/kp_messages.h"
#include "video-editor/overlay/logo_loader.h"
#include "video-editor/preview/playback.h"
#include "video-editor/settings/settings_file.h"
#include "video-editor/timeline/piece_edits.h"
#include "video-editor/window/control_ids.h"
#include "video-editor/window/frame_snapshot.h"
#include "video-editor/window/section_table.h"
#include "video-editor/window/settings_controls.h"
#include "video-editor/window/window_layout.h"

namespace {

constexpr const wchar_t* kMainClass = L"KPMainWindow";
constexpr const wchar_t* kPanelClass = L"KPPanel";
// The timeline height in units, equal to TimelineView::kHeightDip.
constexpr int kTimelineUnits = 64;
// The scrub timer throttles frame requests while the cursor or a marker is dragged; the playback
// timer advances the play position.
constexpr UINT_PTR kScrubTimer = 1;
constexpr UINT_PTR kPlaybackTimer = 2;

// The extensions a dropped file may have, compared in lower case.
const wchar_t* const kVideoExtensions[] = {L".mov", L".ts",  L".mp4", L".mkv", L".avi", L".webm", L".m4v",
                                           L".mpg", L".mpeg", L".wmv", L".flv", L".m2ts", L".mts", L".3gp"};

// Units to pixels, rounded to nearest: 1500 units at scale 1.25 give 1875 px.
int S(float scale, double units) { return static_cast<int>(std::lround(units * scale)); }

// Returns the extension with its dot in lower case: "clip.MP4" gives ".mp4". A dot in a folder
// name does not count, so "C:\a.b\file" gives an empty string.
std::wstring LowerExtension(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    const std::size_t dot = path.find_last_of(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return L"";
    std::wstring ext = path.substr(dot);
    for (wchar_t& c : ext) c = static_cast<wchar_t>(std::towlower(c));
    return ext;
}

// The buffer holds n characters plus the terminator, then shrinks to the count GetWindowTextW
// actually copied.
std::wstring TextOf(HWND hwnd) {
    const int n = GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<std::size_t>(std::max(0, n)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), n + 1)));
    return text;
}

COLORREF ToColorRef(Rgb c) { return RGB(c.r, c.g, c.b); }

}  // namespace

// Only an exact match with a listed extension passes; a name without an extension gives an empty
// string, which matches none.
bool IsDroppableVideo(const std::wstring& path) {
    const std::wstring ext = LowerExtension(path);
    for (const wchar_t* known : kVideoExtensions)
        if (ext == known) return true;
    return false;
}

EditorWindow::EditorWindow(HINSTANCE instance, GraphicsFactories factories)
    : instance_(instance), factories_(factories), painter_(factories.wic) {}

// The window goes first, so OnDestroy stops the worker and the run before the job's temporary
// files are deleted. The fonts are freed last, after the controls that used them are gone.
EditorWindow::~EditorWindow() {
    if (hwnd_) DestroyWindow(hwnd_);
    DeleteTempFiles(job_.tempFiles);
    for (HFONT f : {font_, titleFont_, logFont_})
        if (f) DeleteObject(f);
}

// Null for an id never entered in controls_; MakeChild registers only non-zero ids.
HWND EditorWindow::Control(int id) const {
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

// Registers the main and panel classes once, sizes the window to 1500 by 920 units capped to the
// work area and centred in it, then builds every child. Returns false if registration or window
// creation fails.
bool EditorWindow::Create(int showCommand) {
    WNDCLASSEXW wc{sizeof(wc)};
    if (!GetClassInfoExW(instance_, kMainClass, &wc)) {
        wc = {sizeof(wc)};
        wc.lpfnWndProc = MainProc;
        wc.hInstance = instance_;
        wc.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(101));
        wc.hIconSm = wc.hIcon;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = kMainClass;
        if (!RegisterClassExW(&wc)) return false;
    }
    if (!GetClassInfoExW(instance_, kPanelClass, &wc)) {
        wc = {sizeof(wc)};
        wc.lpfnWndProc = PanelProc;
        wc.hInstance = instance_;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kPanelClass;
        if (!RegisterClassExW(&wc)) return false;
    }
    if (!PreviewCanvas::RegisterWindowClass(instance_)) return false;

    HDC screen = GetDC(nullptr);
    // The window does not exist yet, so its starting size uses the screen DC's DPI; the window's
    // own DPI replaces this once it is created.
    scale_ = GetDeviceCaps(screen, LOGPIXELSX) / 96.f;
    ReleaseDC(nullptr, screen);
    RECT work{0, 0, 1280, 1024};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int w = std::min<int>(S(scale_, 1500), work.right - work.left);
    const int h = std::min<int>(S(scale_, 920), work.bottom - work.top);
    const int x = work.left + (work.right - work.left - w) / 2;
    const int y = work.top + (work.bottom - work.top - h) / 2;
    hwnd_ = CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES, kMainClass, kKliporaName,
                            WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, x, y, w, h, nullptr, nullptr, instance_, this);
    if (!hwnd_) return false;
    // GetDpiForWindow gives 0 on failure, which would make every size 0, so the scale falls back
    // to 1.
    scale_ = GetDpiForWindow(hwnd_) / 96.f;
    if (scale_ <= 0) scale_ = 1;

    // The fonts must exist before any child, because MakeChild sends font_ with WM_SETFONT.
    MakeFonts();
    // Panels holding group boxes do not clip their children: a group box paints only its frame and
    // title, and its inside would stay unpainted.
    filesPanel_ = MakeChild(hwnd_, kPanelClass, L"", WS_CHILD | WS_VISIBLE, {}, kIdFilesPanel,
                            WS_EX_CONTROLPARENT);
    sectionsPanel_ = MakeChild(hwnd_, kPanelClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL, {},
                               kIdSectionsPanel, WS_EX_CONTROLPARENT);
    sectionsInner_ = MakeChild(sectionsPanel_, kPanelClass, L"", WS_CHILD | WS_VISIBLE, {},
                               kIdSectionsInner, WS_EX_CONTROLPARENT);
    convertPanel_ = MakeChild(hwnd_, kPanelClass, L"", WS_CHILD | WS_VISIBLE, {}, kIdConvertPanel,
                              WS_EX_CONTROLPARENT);
    // The canvas and the timeline are not made through MakeChild, so they are entered in controls_
    // by hand for Layout and Control.
    canvas_.Create(hwnd_, kIdCanvas, factories_.d2d, factories_.dwrite, scale_);
    controls_[kIdCanvas] = canvas_.hwnd();
    // The timeline starts 10 px wide; Layout gives it its real width.
    timeline_.Create(hwnd_, kIdTimeline, 0, 0, 10, S(scale_, kTimelineUnits));
    controls_[kIdTimeline] = timeline_.hwnd();
    frameButton_ = MakeChild(hwnd_, WC_BUTTONW, L"Сохранить кадр (JPEG 95%)", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                             {}, kIdSaveFrame);
    BuildFilesPanel();
    BuildSections();
    BuildConvertPanel();
    status_ = CreateWindowExW(0, STATUSCLASSNAMEW, L"Готов", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                              hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdStatusBar)), instance_, nullptr);
    controls_[kIdStatusBar] = status_;

    // The worker gets the finished window to post its results to. Controls are filled from the
    // default settings first, so they show values even when the settings file cannot be read;
    // LoadSettings fills them again on success.
    worker_ = std::make_unique<FrameWorker>(hwnd_);
    PushSettingsToControls();
    LoadSettings();
    RefreshSelectionReadout();
    RefreshCropReadout();
    // The children are placed before the window is first shown.
    Layout();
    ShowWindow(hwnd_, showCommand);
    UpdateWindow(hwnd_);
    return true;
}

// All fonts follow the window's scale: the system message font, a 600-weight copy for group
// titles, and 9-point Consolas for the log. At 144 dpi that is -MulDiv(9, 144, 72) = -18, a
// character height of 18 px.
void EditorWindow::MakeFonts() {
    NONCLIENTMETRICSW metrics{sizeof(metrics)};
    SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0,
                               static_cast<UINT>(std::lround(96 * scale_)));
    font_ = CreateFontIndirectW(&metrics.lfMessageFont);
    LOGFONTW bold = metrics.lfMessageFont;
    bold.lfWeight = 600;
    titleFont_ = CreateFontIndirectW(&bold);
    LOGFONTW mono{};
    mono.lfHeight = -MulDiv(9, static_cast<int>(std::lround(96 * scale_)), 72);
    mono.lfCharSet = DEFAULT_CHARSET;
    wcscpy_s(mono.lfFaceName, L"Consolas");
    logFont_ = CreateFontIndirectW(&mono);
}

// Panels get this as their creation parameter so PanelProc can bind them; other classes get none.
// A null font means font_. Id 0 is used for labels and group boxes, which are not entered in
// controls_.
HWND EditorWindow::MakeChild(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, const RECT& r, int id,
                             DWORD exStyle, HFONT font) {
    HWND child = CreateWindowExW(exStyle, cls, text, style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_,
                                 cls == kPanelClass ? this : nullptr);
    if (child) {
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font ? font : font_), FALSE);
        if (id) controls_[id] = child;
    }
    return child;
}

void EditorWindow::BuildFilesPanel() {
    // The group box is as tall as filesHeight_: 24 + 30 + 6 + 30 + 10 = 100 units.
    const int p = RightColumnWidth(scale_);
    const int inset = S(scale_, 12);
    const int labelW = S(scale_, 120);
    const int buttonW = S(scale_, 100);
    MakeChild(filesPanel_, WC_BUTTONW, L"Файлы", WS_CHILD | WS_VISIBLE | BS_GROUPBOX,
              {S(scale_, 4), 0, p - S(scale_, 4), S(scale_, 24 + 30 + 6 + 30 + 10)}, 0, 0, titleFont_);
    int y = S(scale_, 24);
    // Two rows of label, edit and button: the input path is read-only, the output path can be
    // typed.
    const struct {
        const wchar_t* label;
        int editId;
        DWORD editStyle;
        const wchar_t* button;
        int buttonId;
    } rows[] = {{L"Входной файл:", kIdInputPath, ES_READONLY, L"Открыть…", kIdOpenInput},
                {L"Выходной файл:", kIdOutputPath, 0, L"Выбрать…", kIdChooseOutput}};
    for (const auto& row : rows) {
        const int right = p - S(scale_, 4) - inset;
        MakeChild(filesPanel_, WC_STATICW, row.label, WS_CHILD | WS_VISIBLE | SS_CENTERIMAGE,
                  {S(scale_, 4) + inset, y, S(scale_, 4) + inset + labelW, y + S(scale_, 26)}, 0);
        MakeChild(filesPanel_, WC_EDITW, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | row.editStyle,
                  {S(scale_, 4) + inset + labelW, y + S(scale_, 2), right - buttonW - S(scale_, 6), y + S(scale_, 26)},
                  row.editId, WS_EX_CLIENTEDGE);
        MakeChild(filesPanel_, WC_BUTTONW, row.button, WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                  {right - buttonW, y, right, y + S(scale_, 30)}, row.buttonId);
        // Rows are 36 units apart: a 30-unit button plus 6 units of space.
        y += S(scale_, 36);
    }
    filesHeight_ = S(scale_, 24 + 30 + 6 + 30 + 10);
}

// Creates every section control at the place LayoutSections gives. They all go into
// sectionsInner_, which is later moved up and down inside the scrolled sectionsPanel_. The width
// leaves room for the panel's vertical scroll bar.
void EditorWindow::BuildSections() {
    const int innerWidth = RightColumnWidth(scale_) - GetSystemMetrics(SM_CXVSCROLL);
    const SectionsLayout layout = LayoutSections(innerWidth, scale_);
    for (const PlacedSection& s : layout.sections)
        MakeChild(sectionsInner_, WC_BUTTONW, s.section->title, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, s.box, 0, 0,
                  titleFont_);
    for (const PlacedControl& c : layout.controls) {
        const SectionRow& row = *c.row;
        const DWORD child = WS_CHILD | WS_VISIBLE;
        // Label, unit, value-label and second-button parts are handled before the row kind. The
        // value label gets id row.id + kValueLabelOffset, which UpdateTrackLabel looks up.
        if (c.part == RowPart::Label) {
            MakeChild(sectionsInner_, WC_STATICW, row.label, child | SS_CENTERIMAGE, c.rect, 0);
            continue;
        }
        if (c.part == RowPart::Unit) {
            MakeChild(sectionsInner_, WC_STATICW, row.unitOrFormat, child | SS_CENTERIMAGE, c.rect, 0);
            continue;
        }
        if (c.part == RowPart::ValueLabel) {
            MakeChild(sectionsInner_, WC_STATICW, L"", child | SS_CENTERIMAGE, c.rect, row.id + kValueLabelOffset);
            continue;
        }
        if (c.part == RowPart::Second) {
            MakeChild(sectionsInner_, WC_BUTTONW, row.secondLabel, child | WS_TABSTOP, c.rect, row.secondId);
            continue;
        }
        switch (row.kind) {
        case RowKind::Check:
            MakeChild(sectionsInner_, WC_BUTTONW, row.label, child | WS_TABSTOP | BS_AUTOCHECKBOX, c.rect, row.id);
            break;
        case RowKind::Button:
            MakeChild(sectionsInner_, WC_BUTTONW, row.label, child | WS_TABSTOP, c.rect, row.id);
            break;
        case RowKind::Edit:
            MakeChild(sectionsInner_, WC_EDITW, L"", child | WS_TABSTOP | ES_AUTOHSCROLL, c.rect, row.id,
                      WS_EX_CLIENTEDGE);
            break;
        case RowKind::Number: {
            HWND edit = MakeChild(sectionsInner_, WC_EDITW, L"", child | WS_TABSTOP | ES_AUTOHSCROLL, c.rect, row.id,
                                  WS_EX_CLIENTEDGE);
            // The up-down gets id row.id + kUpDownOffset. It is attached to its edit and keeps the
            // edit's number in the row's minimum..maximum range.
            HWND updown = MakeChild(sectionsInner_, UPDOWN_CLASSW, L"",
                                    child | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, {},
                                    row.id + kUpDownOffset);
            SendMessageW(updown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
            SendMessageW(updown, UDM_SETRANGE32, static_cast<WPARAM>(row.minimum), row.maximum);
            break;
        }
        case RowKind::Colour:
            MakeChild(sectionsInner_, WC_BUTTONW, L"", child | WS_TABSTOP | BS_OWNERDRAW, c.rect, row.id);
            break;
        case RowKind::Track: {
            HWND track = MakeChild(sectionsInner_, TRACKBAR_CLASSW, L"", child | WS_TABSTOP | TBS_HORZ | TBS_NOTICKS,
                                   c.rect, row.id);
            SendMessageW(track, TBM_SETRANGEMIN, FALSE, row.minimum);
            SendMessageW(track, TBM_SETRANGEMAX, FALSE, row.maximum);
            // Page size is a tenth of the range and at least 1: -100..100 gives 20, and 0..5 gives
            // 1.
            SendMessageW(track, TBM_SETPAGESIZE, 0, std::max(1, (row.maximum - row.minimum) / 10));
            break;
        }
        case RowKind::Combo: {
            // Only the caption font list is sorted; the aspect presets keep their table order
            // because CB_SETCURSEL later selects them by index.
            const DWORD sort = row.id == kIdCaptionFont ? CBS_SORT : 0;
            HWND combo = MakeChild(sectionsInner_, WC_COMBOBOXW, L"",
                                   child | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | sort, c.rect, row.id);
            if (row.id == kIdAspect)
                for (const AspectPreset& preset : kAspectPresets)
                    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(preset.label));
            break;
        }
        // The first radio of a row starts a new group so arrow keys move only within it. The radio
        // ids run on from row.id by choice index.
        case RowKind::Radios:
            MakeChild(sectionsInner_, WC_BUTTONW, row.choices[c.choice],
                      child | WS_TABSTOP | BS_AUTORADIOBUTTON | (c.choice == 0 ? WS_GROUP : 0), c.rect,
                      row.id + c.choice);
            break;
        // Hints are remembered so HandlePanel can draw their text grey.
        case RowKind::Hint: hints_.push_back(MakeChild(sectionsInner_, WC_STATICW, row.label, child, c.rect, 0)); break;
        case RowKind::Readout: MakeChild(sectionsInner_, WC_STATICW, row.label, child, c.rect, row.id); break;
        case RowKind::PathButton:
            MakeChild(sectionsInner_, WC_EDITW, L"", child | WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY, c.rect, row.id,
                      WS_EX_CLIENTEDGE);
            break;
        }
    }
    contentHeight_ = layout.contentHeight;
    // The inner panel is made as tall as all the content; scrolling moves it instead of the
    // controls. The font list is filled only after its combo box exists.
    SetWindowPos(sectionsInner_, nullptr, 0, 0, innerWidth, contentHeight_, SWP_NOZORDER | SWP_NOACTIVATE);
    FillFontList();
}

// Every installed font family goes into the combo box once, sorted by the set. Names beginning
// with '@', the vertical-writing variants, are skipped.
void EditorWindow::FillFontList() {
    HWND combo = Control(kIdCaptionFont);
    if (!combo) return;
    std::set<std::wstring> names;
    HDC dc = GetDC(nullptr);
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(
        dc, &query,
        [](const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM param) -> int {
            if (font->lfFaceName[0] != L'@') reinterpret_cast<std::set<std::wstring>*>(param)->insert(font->lfFaceName);
            return 1;
        },
        reinterpret_cast<LPARAM>(&names), 0);
    ReleaseDC(nullptr, dc);
    for (const std::wstring& name : names) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
}

void EditorWindow::BuildConvertPanel() {
    const int p = RightColumnWidth(scale_);
    const int inset = S(scale_, 12);
    convertHeight_ = S(scale_, 250);
    const int left = S(scale_, 4) + inset;
    const int right = p - S(scale_, 4) - inset;
    MakeChild(convertPanel_, WC_BUTTONW, L"Конвертация", WS_CHILD | WS_VISIBLE | BS_GROUPBOX,
              {S(scale_, 4), 0, p - S(scale_, 4), convertHeight_}, 0, 0, titleFont_);
    int y = S(scale_, 24);
    MakeChild(convertPanel_, WC_BUTTONW, L"Конвертировать", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
              {left, y, left + S(scale_, 180), y + S(scale_, 30)}, kIdConvert);
    MakeChild(convertPanel_, WC_BUTTONW, L"Отмена", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_DISABLED,
              {left + S(scale_, 190), y, left + S(scale_, 310), y + S(scale_, 30)}, kIdCancel);
    y += S(scale_, 36);
    HWND progress = MakeChild(convertPanel_, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE,
                              {left, y, right, y + S(scale_, 18)}, kIdProgress);
    // The bar runs from 0 to 100 so ffmpeg progress can be set as a percentage.
    SendMessageW(progress, PBM_SETRANGE32, 0, 100);
    y += S(scale_, 24);
    HWND log = MakeChild(convertPanel_, WC_EDITW, L"",
                         WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
                             ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                         {left, y, right, convertHeight_ - S(scale_, 10)}, kIdLog, WS_EX_CLIENTEDGE, logFont_);
    // A limit of 0 lifts the edit control's default text limit so long ffmpeg logs are not cut
    // off.
    SendMessageW(log, EM_SETLIMITTEXT, 0, 0);
}

// The status bar is resized first so its height is known. LayoutMainWindow then computes every
// rectangle. Scrolling is re-applied because the sections panel's visible height may have changed.
void EditorWindow::Layout() {
    RECT rc;
    GetClientRect(hwnd_, &rc);
    SendMessageW(status_, WM_SIZE, 0, 0);
    RECT sr{};
    GetWindowRect(status_, &sr);
    const MainLayout l = LayoutMainWindow(rc.right, rc.bottom, sr.bottom - sr.top, scale_, S(scale_, kTimelineUnits),
                                          filesHeight_, convertHeight_);
    auto move = [](HWND w, const RECT& r) {
        if (w) MoveWindow(w, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    };
    move(canvas_.hwnd(), l.canvas);
    move(Control(kIdTimeline), l.timeline);
    move(frameButton_, l.frameButton);
    move(filesPanel_, l.filesPanel);
    move(sectionsPanel_, l.sectionsPanel);
    move(convertPanel_, l.convertPanel);
    ScrollSectionsTo(scroll_);
}

// The offset is clamped by ClampScroll against the content height and the visible height. The
// scroll bar gets range 0..contentHeight_-1 and a page the size of the visible height. The inner
// panel is moved up by the clamped offset.
void EditorWindow::ScrollSectionsTo(int offset) {
    RECT rc;
    GetClientRect(sectionsPanel_, &rc);
    scroll_ = ClampScroll(offset, contentHeight_, rc.bottom);
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS};
    si.nMin = 0;
    si.nMax = std::max(0, contentHeight_ - 1);
    si.nPage = static_cast<UINT>(std::max<LONG>(0, rc.bottom));
    si.nPos = scroll_;
    SetScrollInfo(sectionsPanel_, SB_VERT, &si, TRUE);
    SetWindowPos(sectionsInner_, nullptr, 0, -scroll_, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Setting the text raises EN_CHANGE; callers that do not want it stored set filling_ around the
// call.
void EditorWindow::SetNumberField(int id, int value) {
    if (HWND edit = Control(id)) SetWindowTextW(edit, std::to_wstring(value).c_str());
}

// Writes the trackbar's position into its value label in the row's format; nothing happens if the
// row, trackbar or label is missing.
void EditorWindow::UpdateTrackLabel(int id) {
    const SectionRow* row = FindRow(id);
    HWND track = Control(id);
    HWND label = Control(id + kValueLabelOffset);
    if (!row || !track || !label) return;
    const int pos = static_cast<int>(SendMessageW(track, TBM_GETPOS, 0, 0));
    SetWindowTextW(label, TrackLabel(row->unitOrFormat, pos).c_str());
}

// Background colour and opacity can be changed only while the caption background is switched on.
void EditorWindow::EnableBackgroundControls() {
    for (int id : {kIdCaptionBackgroundColor, kIdCaptionBackgroundOpacity})
        if (HWND c = Control(id)) EnableWindow(c, settings_.captionBackgroundEnabled);
}

// filling_ stays true throughout so the notifications these programmatic changes raise are not
// stored back into settings_. A row without a value leaves its check box or number as it is, while
// a radio row with no value has all its radios unchecked.
void EditorWindow::PushSettingsToControls() {
    filling_ = true;
    for (const Section& section : EditSections()) {
        for (const SectionRow& row : section.rows) {
            const auto value = SettingValue(settings_, row.id);
            switch (row.kind) {
            case RowKind::Check:
                if (value) SendMessageW(Control(row.id), BM_SETCHECK, *value ? BST_CHECKED : BST_UNCHECKED, 0);
                break;
            case RowKind::Number:
                if (value) SetNumberField(row.id, *value);
                break;
            case RowKind::Track:
                if (value) SendMessageW(Control(row.id), TBM_SETPOS, TRUE, *value);
                UpdateTrackLabel(row.id);
                break;
            case RowKind::Radios:
                // Three radio ids are tried per row, counting on from row.id.
                for (int i = 0; i < 3; ++i)
                    SendMessageW(Control(row.id + i), BM_SETCHECK, value && *value == i ? BST_CHECKED : BST_UNCHECKED, 0);
                break;
            case RowKind::Combo:
                if (row.id == kIdAspect && value) SendMessageW(Control(row.id), CB_SETCURSEL, *value, 0);
                break;
            case RowKind::Colour: InvalidateRect(Control(row.id), nullptr, TRUE); break;
            default: break;
            }
        }
    }
    SetWindowTextW(Control(kIdCaptionText), settings_.captionText.c_str());
    SetWindowTextW(Control(kIdWatermarkText), settings_.watermarkText.c_str());
    SetWindowTextW(Control(kIdLogoPath), settings_.logo.path.c_str());
    HWND fonts = Control(kIdCaptionFont);
    // Selects the saved font family, else Arial, else the first entry in the list.
    LRESULT index = SendMessageW(fonts, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(settings_.captionFontFamily.c_str()));
    if (index == CB_ERR)
        index = SendMessageW(fonts, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"Arial"));
    SendMessageW(fonts, CB_SETCURSEL, index == CB_ERR ? 0 : index, 0);
    EnableBackgroundControls();
    filling_ = false;
}

void EditorWindow::RefreshCropReadout() {
    // A dash is shown unless cropping is on and a video is open.
    std::wstring text = L"—";
    if (settings_.cropEnabled && videoOpen_) {
        wchar_t buffer[96];
        swprintf(buffer, 96, L"X=%d  Y=%d  W=%d  H=%d", settings_.cropX, settings_.cropY, settings_.cropWidth,
                 settings_.cropHeight);
        text = buffer;
    }
    SetWindowTextW(Control(kIdCropReadout), text.c_str());
}

void EditorWindow::RepaintCanvas() {
    if (canvas_.hwnd()) InvalidateRect(canvas_.hwnd(), nullptr, FALSE);
}

// Only ids that SettingColour maps to a colour open the dialog. The custom colours are static, so
// they stay from one opening of the dialog to the next. Cancelling leaves the colour unchanged.
void EditorWindow::ChooseColour(int id) {
    Rgb* colour = SettingColour(settings_, id);
    if (!colour) return;
    static COLORREF custom[16] = {};
    CHOOSECOLORW cc{sizeof(cc)};
    cc.hwndOwner = hwnd_;
    cc.rgbResult = ToColorRef(*colour);
    cc.lpCustColors = custom;
    cc.Flags = CC_FULLOPEN | CC_ANYCOLOR | CC_RGBINIT;
    if (!ChooseColorW(&cc)) return;
    *colour = {GetRValue(cc.rgbResult), GetGValue(cc.rgbResult), GetBValue(cc.rgbResult)};
    InvalidateRect(Control(id), nullptr, TRUE);
    RepaintCanvas();
}

// Draws a colour button as a swatch with the colour's caption on it. A disabled button blends one
// part colour with two parts window colour: black on white becomes (0 + 2 * 255) / 3 = 170 per
// channel. The frame is blue while pressed and grey otherwise, and the caption colour comes from
// ColourCaptionIsBlack.
void EditorWindow::OnDrawItem(const DRAWITEMSTRUCT& item) {
    Rgb* colour = SettingColour(settings_, static_cast<int>(item.CtlID));
    if (!colour) return;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    Rgb shown = *colour;
    if (disabled) {
        shown = {static_cast<std::uint8_t>((colour->r + 2 * GetRValue(window)) / 3),
                 static_cast<std::uint8_t>((colour->g + 2 * GetGValue(window)) / 3),
                 static_cast<std::uint8_t>((colour->b + 2 * GetBValue(window)) / 3)};
    }
    RECT r = item.rcItem;
    HBRUSH fill = CreateSolidBrush(ToColorRef(shown));
    FillRect(item.hDC, &r, fill);
    DeleteObject(fill);
    HBRUSH frame = CreateSolidBrush((item.itemState & ODS_SELECTED) ? RGB(0, 120, 215) : RGB(128, 128, 128));
    FrameRect(item.hDC, &r, frame);
    DeleteObject(frame);
    const std::wstring caption = ColourCaption(*colour);
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, ColourCaptionIsBlack(*colour) ? RGB(0, 0, 0) : RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(item.hDC, font_);
    DrawTextW(item.hDC, caption.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(item.hDC, old);
    if (item.itemState & ODS_FOCUS) {
        InflateRect(&r, -3, -3);
        DrawFocusRect(item.hDC, &r);
    }
}

void EditorWindow::OnTrackbar(HWND trackbar) {
    const int id = GetDlgCtrlID(trackbar);
    const int pos = static_cast<int>(SendMessageW(trackbar, TBM_GETPOS, 0, 0));
    // The label follows the trackbar even while filling_, so values pushed from settings show too;
    // only a user's move is stored and repainted.
    UpdateTrackLabel(id);
    if (filling_) return;
    StoreSettingValue(settings_, id, pos);
    RepaintCanvas();
}

// Ignored while controls are being filled. Notifications are sorted by row kind first, then by the
// ids that stand alone.
void EditorWindow::OnCommand(int id, int code, HWND control) {
    if (filling_) return;
    const SectionRow* row = FindRow(id);
    // Only the edit with the row's own id is handled here. EN_CHANGE stores the parsed, clamped
    // number live. EN_KILLFOCUS writes that number back into the edit under filling_, so the
    // rewrite's own EN_CHANGE is ignored.
    if (row && row->kind == RowKind::Number && id == row->id) {
        if (code == EN_CHANGE) {
            StoreSettingValue(settings_, id, ParseNumberField(TextOf(control), row->minimum, row->maximum));
            RepaintCanvas();
        } else if (code == EN_KILLFOCUS) {
            filling_ = true;
            SetNumberField(id, ParseNumberField(TextOf(control), row->minimum, row->maximum));
            filling_ = false;
        }
        return;
    }
    if (row && row->kind == RowKind::Check && code == BN_CLICKED) {
        StoreSettingValue(settings_, id, SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
        if (id == kIdCaptionBackground) EnableBackgroundControls();
        if (id == kIdCropEnabled) {
            // Switching cropping on with a zero width or height applies the aspect preset, so the
            // crop rectangle is never empty while cropping is on.
            if (settings_.cropEnabled && videoOpen_ && (settings_.cropWidth == 0 || settings_.cropHeight == 0))
                ApplyAspectPreset(settings_);
            RefreshCropReadout();
        }
        // The audio check box does not change the preview, so it alone skips the repaint.
        if (id != kIdAudioOff) RepaintCanvas();
        return;
    }
    if (row && row->kind == RowKind::Radios && code == BN_CLICKED) {
        // A radio's value is its id's distance from kIdBlurEllipse.
        StoreSettingValue(settings_, id, id - kIdBlurEllipse);
        RepaintCanvas();
        return;
    }
    if (row && row->kind == RowKind::Colour && code == BN_CLICKED) {
        ChooseColour(id);
        return;
    }
    switch (id) {
    case kIdCaptionText:
    case kIdWatermarkText:
        if (code == EN_CHANGE) {
            (id == kIdCaptionText ? settings_.captionText : settings_.watermarkText) = TextOf(control);
            RepaintCanvas();
        }
        return;
    case kIdCaptionFont:
        if (code == CBN_SELCHANGE) {
            const LRESULT index = SendMessageW(control, CB_GETCURSEL, 0, 0);
            if (index != CB_ERR) {
                // The item's length is queried first, then the buffer is made one longer for the
                // terminator and cut to the count copied.
                const LRESULT n = SendMessageW(control, CB_GETLBTEXTLEN, index, 0);
                std::wstring name(static_cast<std::size_t>(std::max<LRESULT>(0, n)) + 1, L'\0');
                name.resize(static_cast<std::size_t>(
                    SendMessageW(control, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(name.data()))));
                settings_.captionFontFamily = name;
                RepaintCanvas();
            }
        }
        return;
    case kIdAspect:
        if (code == CBN_SELCHANGE) {
            StoreSettingValue(settings_, id, static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0)));
            // The preset index is always stored, but the crop is refitted to it only while
            // cropping is on and a video is open.
            if (settings_.cropEnabled && videoOpen_) ApplyAspectPreset(settings_);
            RefreshCropReadout();
            RepaintCanvas();
        }
        return;
    case kIdResetCrop:
        if (videoOpen_) {
            ApplyAspectPreset(settings_);
            RefreshCropReadout();
            RepaintCanvas();
        }
        return;
    case kIdResetColour:
        // Both values are zeroed in settings_ first. The trackbars are then moved under filling_
        // so their notifications do not store anything again.
        settings_.brightness = settings_.contrast = 0;
        filling_ = true;
        for (int track : {kIdBrightness, kIdContrast}) {
            SendMessageW(Control(track), TBM_SETPOS, TRUE, 0);
            UpdateTrackLabel(track);
        }
        filling_ = false;
        RepaintCanvas();
        return;
    case kIdOpenInput: ChooseInputFile(); return;
    case kIdChooseOutput: ChooseOutputFile(); return;
    case kIdChooseLogo: ChooseLogo(); return;
    case kIdKeepSelection:
    case kIdCutSelection:
    case kIdResetPieces: EditPieces(id); return;
    case kIdSaveFrame: SaveFrame(); return;
    case kIdPlay: TogglePlayback(); return;
    case kIdConvert: StartVideoExport(); return;
    case kIdCancel: CancelExport(); return;
    default: return;
    }
}

// Starts in the folder of the current input. OpenVideo runs only when the user confirms a file.
void EditorWindow::ChooseInputFile() {
    wchar_t file[1040] = L"";
    const std::wstring folder = FolderOf(inputPath_);
    // The label lists the common kinds; the pattern takes every kind a drop opens.
    static const wchar_t kFilter[] =
        L"Видео (*.mov;*.ts;*.mp4;*.mkv;*.avi;*.webm;*.m4v;*.m2ts;*.mts)\0"
        L"*.mov;*.ts;*.mp4;*.mkv;*.avi;*.webm;*.m4v;*.mpg;*.mpeg;*.wmv;*.flv;*.m2ts;*.mts;*.3gp\0"
        L"Все файлы (*.*)\0*.*\0";
    OPENFILENAMEW ofn{sizeof(ofn)};
    ofn.hwndOwner = hwnd_;
    ofn.lpstrFilter = kFilter;
    ofn.lpstrFile = file;
    ofn.nMaxFile = 1040;
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrTitle = L"Открыть видео";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_EXPLORER;
    if (GetOpenFileNameW(&ofn)) OpenVideo(file);
}

// The dialog starts from the path in the output field, cut to the buffer if longer. The chosen
// path is forced to .mp4. It is kept as confirmedOutput_, which StartVideoExport passes to
// OutputNeedsOverwriteQuestion.
void EditorWindow::ChooseOutputFile() {
    wchar_t file[1040] = L"";
    const std::wstring current = TextOf(Control(kIdOutputPath));
    wcsncpy_s(file, current.c_str(), _TRUNCATE);
    static const wchar_t kFilter[] = L"MP4 видео (*.mp4)\0*.mp4\0";
    OPENFILENAMEW ofn{sizeof(ofn)};
    ofn.hwndOwner = hwnd_;
    ofn.lpstrFilter = kFilter;
    ofn.lpstrFile = file;
    ofn.nMaxFile = 1040;
    ofn.lpstrTitle = L"Сохранить как";
    ofn.lpstrDefExt = L"mp4";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_EXPLORER;
    if (!GetSaveFileNameW(&ofn)) return;
    const std::wstring path = WithMp4Extension(file);
    outputPath_ = path;
    confirmedOutput_ = path;
    SetWindowTextW(Control(kIdOutputPath), path.c_str());
}

// A logo that fails to load shows an error and leaves the path field as it was. A loaded logo with
// no width set gets one sixth of the video's width, or of its own width when no video is open, and
// at least 2: a 1920-pixel video gives 320.
void EditorWindow::ChooseLogo() {
    wchar_t file[1040] = L"";
    static const wchar_t kFilter[] = L"Изображения (*.png;*.jpg;*.jpeg;*.bmp;*.webp;*.svg)\0"
                                     L"*.png;*.jpg;*.jpeg;*.bmp;*.webp;*.svg\0Все файлы (*.*)\0*.*\0";
    OPENFILENAMEW ofn{sizeof(ofn)};
    ofn.hwndOwner = hwnd_;
    ofn.lpstrFilter = kFilter;
    ofn.lpstrFile = file;
    ofn.nMaxFile = 1040;
    ofn.lpstrTitle = L"Выберите логотип";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_EXPLORER;
    if (!GetOpenFileNameW(&ofn)) return;
    if (!LoadLogo(factories_.wic, file, settings_.logo)) {
        MessageBoxW(hwnd_, L"Не удалось загрузить изображение.", L"Ошибка", MB_OK | MB_ICONERROR);
        return;
    }
    SetWindowTextW(Control(kIdLogoPath), settings_.logo.path.c_str());
    if (settings_.logo.naturalWidth > 0 && settings_.logoWidth <= 0) {
        const double base = videoOpen_ ? settings_.sourceWidth : settings_.logo.naturalWidth;
        settings_.logoWidth = std::max(2, static_cast<int>(base / 6));
    }
    RepaintCanvas();
}

void EditorWindow::SetStatus(const std::wstring& text) {
    SendMessageW(status_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void EditorWindow::RefreshSelectionReadout() {
    // Built from the timeline's duration and selection with the window's own piece list.
    SetWindowTextW(Control(kIdSelectionReadout),
                   SelectionReadout(timeline_.Duration(), timeline_.SelectionStart(), timeline_.SelectionEnd(), pieces_)
                       .c_str());
}

// Reset stops playback, selects the whole video when there is one and restores the single full
// piece. Keep and cut need a video and stop playback only when the edit was applied. Every path
// that changes pieces_ hands the list to the timeline and refreshes the read-out.
void EditorWindow::EditPieces(int command) {
    const double a = timeline_.SelectionStart(), b = timeline_.SelectionEnd();
    if (command == kIdResetPieces) {
        StopPlayback();
        if (timeline_.Duration() > 0) timeline_.SetSelection(0, timeline_.Duration());
        pieces_ = ResetPieces(duration_);
    } else {
        if (duration_ <= 0) return;
        // A refused edit leaves the list as it was.
        const PieceEditResult result = command == kIdKeepSelection ? KeepSelection(pieces_, duration_, a, b)
                                                                   : CutSelection(pieces_, duration_, a, b);
        if (!result.applied) {
            MessageBoxW(hwnd_, result.message.c_str(), result.title.c_str(), MB_OK | MB_ICONWARNING);
            return;
        }
        StopPlayback();
    }
    timeline_.SetPieces(pieces_);
    RefreshSelectionReadout();
}

// Saves the canvas's current frame as a JPEG of quality 0.95 next to the input, named from the
// cursor time. The pixels are wrapped as a 32-bit BGRA bitmap with 4 bytes per pixel per row and
// written as 24-bit BGR. On failure the partial file is deleted.
void EditorWindow::SaveFrame() {
    if (!videoOpen_ || !canvas_.HasFrame()) {
        MessageBoxW(hwnd_, L"Сначала откройте видео.", L"Нет кадра", MB_OK | MB_ICONWARNING);
        return;
    }
    const std::wstring path = FrameSnapshotPath(inputPath_, timeline_.Cursor());
    Microsoft::WRL::ComPtr<IWICBitmap> bitmap;
    const std::vector<std::uint8_t>& pixels = canvas_.FramePixels();
    bool saved = factories_.wic &&
                 SUCCEEDED(factories_.wic->CreateBitmapFromMemory(
                     static_cast<UINT>(canvas_.FrameWidth()), static_cast<UINT>(canvas_.FrameHeight()),
                     GUID_WICPixelFormat32bppBGRA, static_cast<UINT>(canvas_.FrameWidth() * 4),
                     static_cast<UINT>(pixels.size()), const_cast<BYTE*>(pixels.data()), &bitmap)) &&
                 SaveImage(factories_.wic, path, GUID_ContainerFormatJpeg, bitmap.Get(), GUID_WICPixelFormat24bppBGR,
                           0.95f);
    if (!saved) {
        DeleteFileW(path.c_str());
        MessageBoxW(hwnd_, L"Не удалось сохранить скриншот.", L"Ошибка", MB_OK | MB_ICONWARNING);
        return;
    }
    SetStatus(L"Скриншот сохранён: " + path);
}

// The output path returned by CheckExportRequest goes into the field even when the check fails.
// The overwrite question defaults to No. Playback stops, the previous job's temporary files are
// deleted and job_ is cleared before BuildFfmpegJob fills it from the current settings, pieces and
// input.
void EditorWindow::StartVideoExport() {
    const ExportCheck check = CheckExportRequest(videoOpen_, inputPath_, TextOf(Control(kIdOutputPath)), settings_);
    if (!check.outputPath.empty()) {
        outputPath_ = check.outputPath;
        SetWindowTextW(Control(kIdOutputPath), outputPath_.c_str());
    }
    if (!check.ok) {
        MessageBoxW(hwnd_, check.message.c_str(), check.title.c_str(), MB_OK | MB_ICONWARNING);
        return;
    }
    if (OutputNeedsOverwriteQuestion(outputPath_, confirmedOutput_)) {
        const std::wstring question = L"Файл уже существует:\n" + outputPath_ + L"\nЗаменить его?";
        if (MessageBoxW(hwnd_, question.c_str(), L"Замена файла", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            return;
    }
    StopPlayback();
    DeleteTempFiles(job_.tempFiles);
    job_ = FfmpegJob{};
    FfmpegJobRequest request;
    request.settings = settings_;
    request.ffmpegPath = FindFfmpeg();
    request.inputPath = inputPath_;
    request.outputPath = outputPath_;
    request.pieces = pieces_;
    request.sourceDuration = duration_;
    request.hasSound = hasSound_;
    request.painter = &painter_;
    std::wstring error;
    if (!BuildFfmpegJob(request, job_, error)) {
        MessageBoxW(hwnd_, error.c_str(), L"Ошибка", MB_OK | MB_ICONERROR);
        return;
    }
    StartRun();
}

// The log is cleared and starts with the command line. GetLastError is read right after a failed
// start, before other calls can change it. On a failed start the job's temporary files are
// deleted. On success Convert is disabled and Cancel enabled until OnFfmpegDone.
void EditorWindow::StartRun() {
    HWND log = Control(kIdLog);
    SetWindowTextW(log, L"");
    AppendLogLine(log, export_text::kCommandPrefix + JoinCommandLine(job_.arguments));
    cancelled_ = false;
    if (!runner_.Start(job_.arguments, hwnd_)) {
        const DWORD error = GetLastError();
        AppendLogLine(log, StartFailedLog(error));
        DeleteTempFiles(job_.tempFiles);
        MessageBoxW(hwnd_, export_text::kStartFailedMessage, export_text::kErrorTitle, MB_OK | MB_ICONERROR);
        return;
    }
    EnableWindow(Control(kIdConvert), FALSE);
    EnableWindow(Control(kIdCancel), TRUE);
    SendMessageW(Control(kIdProgress), PBM_SETPOS, 0, 0);
    SetStatus(export_text::kRunning);
}

// cancelled_ is set before Cancel so OnFfmpegDone reports the end as cancelled whatever exit code
// ffmpeg gives.
void EditorWindow::CancelExport() {
    if (!runner_.IsRunning()) return;
    cancelled_ = true;
    runner_.Cancel();
}

void EditorWindow::OnProgressLine(std::unique_ptr<std::string> line) {
    if (!line) return;
    // The percentage is measured against the job's expected duration; lines without a progress
    // value leave the bar alone.
    if (const auto percent = ProgressPercent(*line, job_.expectedDuration))
        SendMessageW(Control(kIdProgress), PBM_SETPOS, static_cast<WPARAM>(*percent), 0);
}

void EditorWindow::OnLogLine(std::unique_ptr<std::string> line) {
    if (line) AppendLogBytes(Control(kIdLog), *line);
}

void EditorWindow::OnFfmpegDone(DWORD exitCode) {
    // The waiter has posted its last message: once it is joined, ffmpeg holds no file of the job.
    runner_.Join();
    // The buttons and temporary files are dealt with before the result. FinishExport is told 1 for
    // a cancelled run, so it handles a cancelled run as a failed one.
    EnableWindow(Control(kIdConvert), TRUE);
    EnableWindow(Control(kIdCancel), FALSE);
    DeleteTempFiles(job_.tempFiles);
    const bool placed = FinishExport(job_, cancelled_ ? 1 : exitCode);
    HWND log = Control(kIdLog);
    if (cancelled_) {
        SetStatus(export_text::kCancelledStatus);
        AppendLogLine(log, export_text::kCancelledLog);
        return;
    }
    if (exitCode != 0 || !placed) {
        // An exit code of 0 with the output not placed is reported as failure code 1.
        const DWORD code = exitCode != 0 ? exitCode : 1;
        SetStatus(FailedStatus(code));
        AppendLogLine(log, FailedLog(code));
        MessageBoxW(hwnd_, export_text::kFailedMessage, export_text::kErrorTitle, MB_OK | MB_ICONERROR);
        return;
    }
    SendMessageW(Control(kIdProgress), PBM_SETPOS, 100, 0);
    SetStatus(DoneStatus(job_.outputPath));
    AppendLogLine(log, export_text::kDoneLog);
    MessageBoxW(hwnd_, DoneMessage(job_.outputPath).c_str(), export_text::kDoneTitle, MB_OK | MB_ICONINFORMATION);
}

void EditorWindow::RequestFrame(double seconds) {
    // Ignored until a video is open.
    if (worker_ && videoOpen_) worker_->RequestFrame(seconds);
}

void EditorWindow::LoadSettings() {
    // Without a readable settings file the defaults pushed in Create stay.
    if (!ReadEditSettingsFile(settings_)) return;
    // A logo named in the file is loaded when it can be (a missing file or a folder cannot); its
    // path is kept either way.
    const std::wstring logoPath = settings_.logo.path;
    if (!logoPath.empty() && LoadLogo(factories_.wic, logoPath, settings_.logo) && settings_.logoWidth < 1)
        settings_.logoWidth = std::max(2, static_cast<int>(settings_.logo.naturalWidth) / 6);
    PushSettingsToControls();
    RepaintCanvas();
}

// A result from an older open request is dropped. The window is enabled again even when reading
// failed. On success all per-video state is reset: duration, fps (25 when unknown), playback, the
// old frame, geometry, crop, pieces and the timeline. The timeline's duration is set before its
// selection and cursor because SetCursor clamps to it.
void EditorWindow::OnOpened(std::unique_ptr<OpenResult> result) {
    if (!result || !worker_ || !worker_->IsCurrent(result->generation)) return;
    opening_ = false;
    EnableWindow(hwnd_, TRUE);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    if (!result->succeeded) {
        MessageBoxW(hwnd_, L"Не удалось прочитать видео.", L"Ошибка", MB_OK | MB_ICONERROR);
        return;
    }
    const VideoInfo& info = result->info;
    inputPath_ = result->path;
    videoOpen_ = true;
    SetWindowTextW(Control(kIdInputPath), inputPath_.c_str());
    duration_ = std::max(0.0, info.duration);
    fps_ = info.fps > 0 ? info.fps : 25;
    StopPlayback();
    canvas_.DropFrame();
    DeriveGeometry(settings_, info.width, info.height);
    if (settings_.cropEnabled) ApplyAspectPreset(settings_);
    hasSound_ = result->hasSound;
    timeline_.SetDuration(duration_);
    timeline_.SetSelection(0, duration_);
    pieces_ = ResetPieces(duration_);
    timeline_.SetPieces(pieces_);
    // The first frame shown is at 10% of the video when it has more than 30 frames, else at 0: 60
    // s at 25 fps starts at 6 s, and 1 s at 25 fps starts at 0.
    const double first = duration_ * fps_ > 30 ? duration_ * 0.1 : 0;
    timeline_.SetCursor(std::clamp(first, 0.0, duration_));
    playPosition_ = first;
    RequestFrame(first);
    outputPath_ = DefaultOutputPath(inputPath_);
    // A new video gets a fresh default output path and forgets the confirmed one, so an existing
    // file there is asked about again.
    confirmedOutput_.clear();
    SetWindowTextW(Control(kIdOutputPath), outputPath_.c_str());
    const std::size_t slash = inputPath_.find_last_of(L"\\/");
    const std::wstring name = slash == std::wstring::npos ? inputPath_ : inputPath_.substr(slash + 1);
    wchar_t status[1400];
    swprintf(status, 1400, L"%ls  %d×%d  %.1f с  fps=%.2f%ls", name.c_str(), info.width, info.height, duration_, fps_,
             info.throughFfmpeg ? L"  (превью через ffmpeg)" : L"");
    SetStatus(status);
    RefreshCropReadout();
    RefreshSelectionReadout();
    RepaintCanvas();
}

void EditorWindow::OnFrame(std::unique_ptr<VideoFrame> frame) {
    // Frames from an older request, or arriving while no video is open, are discarded.
    if (!frame || !worker_ || !worker_->IsCurrent(frame->generation) || !videoOpen_) return;
    canvas_.SetFrame(frame->width, frame->height, std::move(frame->pixels));
}

void EditorWindow::OnClose() {
    // Settings are written before the window is destroyed.
    WriteEditSettingsFile(settings_);
    DestroyWindow(hwnd_);  // a running conversion is stopped there
}

void EditorWindow::OnDestroy() {
    StopPlayback();
    KillTimer(hwnd_, kScrubTimer);
    // The worker and the run stop before what they posted is freed; ffmpeg has ended before its
    // temporary files and its partial output go.
    if (worker_) worker_->Stop();
    if (runner_.IsRunning()) {
        cancelled_ = true;
        runner_.Cancel();
    }
    runner_.Join();  // a run that ended and was not reported yet has its end message queued now
    // Payloads still queued would otherwise never be freed, so each kind is taken out and released
    // here.
    DrainOwned<OpenResult>(hwnd_, WM_APP_OPENED);
    DrainOwned<VideoFrame>(hwnd_, WM_APP_FRAME);
    DrainOwned<std::string>(hwnd_, WM_APP_PROGRESS_LINE);
    DrainOwned<std::string>(hwnd_, WM_APP_LOG_LINE);
    MSG done;
    // A finished run whose end message was queued but never handled is completed here, before its
    // temporary files are deleted.
    if (PeekMessageW(&done, hwnd_, WM_APP_FFMPEG_DONE, WM_APP_FFMPEG_DONE, PM_REMOVE))
        FinishExport(job_, cancelled_ ? 1 : static_cast<DWORD>(done.wParam));
    DeleteTempFiles(job_.tempFiles);
    PostQuitMessage(0);
}

void EditorWindow::StopPlayback() {
    // Does nothing when not playing, so it can be called before any change of position or pieces.
    if (!playing_) return;
    playing_ = false;
    KillTimer(hwnd_, kPlaybackTimer);
    SetWindowTextW(Control(kIdPlay), L"Воспроизвести");
}

// A second call stops playback. Starting needs a video and at least one piece. PlaybackStart picks
// where in the pieces play begins; when it finds nothing, playback does not start. The timer fires
// every 40 ms.
void EditorWindow::TogglePlayback() {
    if (playing_) {
        StopPlayback();
        return;
    }
    if (duration_ <= 0 || pieces_.empty()) return;
    const auto start = PlaybackStart(pieces_, playPosition_);
    if (!start) return;
    playPosition_ = *start;
    playing_ = true;
    lastTick_ = GetTickCount();
    SetWindowTextW(Control(kIdPlay), L"Стоп");
    SetTimer(hwnd_, kPlaybackTimer, 40, nullptr);
    timeline_.SetCursor(std::clamp(playPosition_, 0.0, duration_));
    RequestFrame(playPosition_);
}

void EditorWindow::OnTimer(UINT_PTR id) {
    // The scrub timer fires once and is killed. It then requests the newest pending seek, so a
    // drag asks for at most one frame per 80 ms.
    if (id == kScrubTimer) {
        KillTimer(hwnd_, kScrubTimer);
        throttleRunning_ = false;
        if (seekPending_) {
            seekPending_ = false;
            RequestFrame(pendingSeek_);
        }
        return;
    }
    if (id != kPlaybackTimer || !playing_) return;
    const DWORD now = GetTickCount();
    // The tick difference goes through LONG so a wrap of GetTickCount still gives the small
    // positive step. PlaybackAdvance returns nothing past the last piece, which stops playback.
    const double dt = static_cast<double>(static_cast<LONG>(now - lastTick_)) / 1000.0;
    lastTick_ = now;
    const auto next = PlaybackAdvance(pieces_, playPosition_, dt);
    if (!next) {
        StopPlayback();
        return;
    }
    playPosition_ = *next;
    timeline_.SetCursor(std::clamp(playPosition_, 0.0, duration_));
    RequestFrame(playPosition_);
}

// Codes 0 and 3 stop playback and schedule a throttled seek. Code 1, sent at the end of a drag,
// drops the pending seek and requests that frame at once. Code 2 refreshes the selection read-out.
void EditorWindow::OnTimelineChanged(int what) {
    const double t = timeline_.ReportTime();
    switch (what) {
    case 0:
    case 3:
        StopPlayback();
        playPosition_ = t;
        pendingSeek_ = t;
        seekPending_ = true;
        if (!throttleRunning_) {
            throttleRunning_ = true;
            SetTimer(hwnd_, kScrubTimer, 80, nullptr);
        }
        break;
    case 1:
        playPosition_ = t;
        seekPending_ = false;
        RequestFrame(t);
        break;
    case 2: RefreshSelectionReadout(); break;
    default: break;
    }
}

// The window stays disabled with a wait cursor until OnOpened handles the worker's result.
void EditorWindow::OpenVideo(const std::wstring& path) {
    if (!worker_ || path.empty()) return;
    // The worker opens it; the window takes no input meanwhile but keeps painting.
    opening_ = true;
    EnableWindow(hwnd_, FALSE);
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    worker_->Open(path, readerChoice_);
}

void EditorWindow::OnDropFiles(HDROP drop) {
    // 0xFFFFFFFF asks for the number of dropped files. The first name with a known video extension
    // is taken. DragFinish frees the drop before the video is opened.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    std::wstring chosen;
    for (UINT i = 0; i < count && chosen.empty(); ++i) {
        const UINT n = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring name(n + 1, L'\0');
        name.resize(DragQueryFileW(drop, i, name.data(), n + 1));
        if (IsDroppableVideo(name)) chosen = name;
    }
    DragFinish(drop);
    if (chosen.empty()) return;
    SetForegroundWindow(hwnd_);
    OpenVideo(chosen);
}

LRESULT EditorWindow::HandleMain(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SIZE: Layout(); return 0;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        // The window cannot be made smaller than 1100 by 700 units.
        info->ptMinTrackSize = {S(scale_, 1100), S(scale_, 700)};
        return 0;
    }
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)); return 0;
    case WM_HSCROLL:
        // A null lParam means the message is not from a trackbar, so it is skipped.
        if (lParam) OnTrackbar(reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_DRAWITEM: OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case WM_DROPFILES: OnDropFiles(reinterpret_cast<HDROP>(wParam)); return 0;
    case WM_TIMER: OnTimer(wParam); return 0;
    case WM_APP_TIMELINE_CHANGED: OnTimelineChanged(static_cast<int>(wParam)); return 0;
    case WM_APP_CANVAS_CHANGED:
        // Code 0 refreshes the crop read-out. Code 2 writes the caption font size and angle back
        // into their fields under filling_, so the changes are not stored again.
        if (wParam == 0) RefreshCropReadout();
        if (wParam == 2) {
            filling_ = true;
            SetNumberField(kIdCaptionFontSize, settings_.captionFontSize);
            SetNumberField(kIdCaptionAngle, *SettingValue(settings_, kIdCaptionAngle));
            filling_ = false;
        }
        return 0;
    case WM_CLOSE: OnClose(); return 0;
    case WM_DESTROY: OnDestroy(); return 0;
    // The posted payloads are taken into ownership here and freed when their handler returns.
    case WM_APP_OPENED: OnOpened(TakeOwned<OpenResult>(lParam)); return 0;
    case WM_APP_FRAME: OnFrame(TakeOwned<VideoFrame>(lParam)); return 0;
    case WM_APP_PROGRESS_LINE: OnProgressLine(TakeOwned<std::string>(lParam)); return 0;
    case WM_APP_LOG_LINE: OnLogLine(TakeOwned<std::string>(lParam)); return 0;
    case WM_APP_FFMPEG_DONE: OnFfmpegDone(static_cast<DWORD>(wParam)); return 0;
    // While a video opens, the wait cursor is shown over the whole window.
    case WM_SETCURSOR:
        if (opening_) {
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            return TRUE;
        }
        return DefWindowProcW(hwnd_, msg, wParam, lParam);
    default: return DefWindowProcW(hwnd_, msg, wParam, lParam);
    }
}

// Controls inside a panel notify the panel, so control notifications are forwarded to the main
// window, where the handlers are. Static controls get the window colour as background, and hints
// are drawn grey.
LRESULT EditorWindow::HandlePanel(HWND panel, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_HSCROLL: return SendMessageW(hwnd_, msg, wParam, lParam);
    case WM_CTLCOLORSTATIC: {
        HWND control = reinterpret_cast<HWND>(lParam);
        HDC dc = reinterpret_cast<HDC>(wParam);
        const bool hint = std::find(hints_.begin(), hints_.end(), control) != hints_.end();
        SetTextColor(dc, hint ? RGB(0x88, 0x88, 0x88) : GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_VSCROLL:
        if (panel == sectionsPanel_) {
            RECT rc;
            GetClientRect(panel, &rc);
            int pos = scroll_;
            switch (LOWORD(wParam)) {
            // A line is 30 units and a page the visible height. SB_BOTTOM asks for the whole
            // content height, which ScrollSectionsTo clamps to the last full page.
            case SB_LINEUP: pos -= S(scale_, 30); break;
            case SB_LINEDOWN: pos += S(scale_, 30); break;
            case SB_PAGEUP: pos -= rc.bottom; break;
            case SB_PAGEDOWN: pos += rc.bottom; break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION: {
                SCROLLINFO si{sizeof(si), SIF_TRACKPOS};
                GetScrollInfo(panel, SB_VERT, &si);
                pos = si.nTrackPos;
                break;
            }
            case SB_TOP: pos = 0; break;
            case SB_BOTTOM: pos = contentHeight_; break;
            default: break;
            }
            ScrollSectionsTo(pos);
            return 0;
        }
        break;
    case WM_MOUSEWHEEL:
        if (panel == sectionsPanel_ || panel == sectionsInner_) {
            const int notches = GET_WHEEL_DELTA_WPARAM(wParam);
            // One wheel notch (WHEEL_DELTA, 120) scrolls 90 units; turning away from the user
            // gives a positive delta and moves the content up.
            ScrollSectionsTo(scroll_ - notches * S(scale_, 90) / WHEEL_DELTA);
            return 0;
        }
        break;
    }
    return DefWindowProcW(panel, msg, wParam, lParam);
}

// Binds the object at WM_NCCREATE, setting hwnd_ before CreateWindowExW returns. At WM_NCDESTROY
// it is unbound and hwnd_ is cleared, so no later message reaches HandleMain.
LRESULT CALLBACK EditorWindow::MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<EditorWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->hwnd_ = hwnd;
    }
    auto* self = reinterpret_cast<EditorWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    return self->HandleMain(msg, wParam, lParam);
}

// Panels created with this as the creation parameter forward to HandlePanel. WM_NCDESTROY and
// unbound panels go to DefWindowProcW.
LRESULT CALLBACK EditorWindow::PanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE)
        SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<EditorWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self || msg == WM_NCDESTROY) return DefWindowProcW(hwnd, msg, wParam, lParam);
    return self->HandlePanel(hwnd, msg, wParam, lParam);
}
