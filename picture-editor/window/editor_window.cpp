/*
 * Runs the editor's main window, which owns the document, the tool state, the view transform, the
 * option bar, the toolbar and the canvas, and routes user actions through them. Menu, accelerator
 * and toolbar commands meet in OnCommand, which checks IsCommandAvailable first and ends with
 * Refresh, so title, toolbar buttons, option bar and canvas are all brought in line with the
 * document after a command. Mouse and key input reaches CanvasInput through the canvas's input
 * callback and drives tools_ and view_; frames are drawn by PaintCanvas through its paint
 * callback. The renderer and the checker brush live on the shared offscreen Direct2D device, so
 * they are made and released under OffscreenMutex and the brush is rebuilt when the device
 * generation changes.
 */
#include "picture-editor/window/editor_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <uxtheme.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "common/app_identity.h"
#include "common/icon_font.h"
#include "common/offscreen_device.h"
#include "common/settings.h"
#include "picture-editor/dialogs/text_dialog.h"
#include "picture-editor/file/clipboard_image.h"
#include "picture-editor/file/picture_file.h"
#include "picture-editor/render/document_renderer.h"
#include "picture-editor/render/flatten.h"

using Microsoft::WRL::ComPtr;

namespace Editor {

namespace {

constexpr int kToolbarTop = 4;
constexpr int kOptionsHeight = 34;
constexpr int kGlyphSize = 20;

// Each filter is a list of NUL-separated string pairs that must end in a double NUL; the literal's
// own terminator supplies the final one.
const wchar_t kOpenFilter[] =
    L"Изображения\0*.jpg;*.jpeg;*.png;*.bmp;*.gif;*.tif;*.tiff;*.webp;*.heic;*.avif\0Все файлы\0*.*\0";
// The order is relied on: CommandSaveAs selects index 1, 2 or 3 for PNG, JPEG and TIFF.
const wchar_t kSaveFilter[] = L"PNG\0*.png\0JPEG\0*.jpg\0TIFF\0*.tif\0";

// The system's message font; null when it cannot be made (the controls keep their own).
HFONT CreateMessageFont() {
    NONCLIENTMETRICSW metrics{sizeof(metrics)};
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) return nullptr;
    return CreateFontIndirectW(&metrics.lfMessageFont);
}

}  // namespace

EditorWindow::EditorWindow() = default;

EditorWindow::~EditorWindow() {
    if (hwnd_) DestroyWindow(hwnd_);
    // The accelerator table is not owned by the window, so it is freed on its own.
    if (accelerators_) DestroyAcceleratorTable(accelerators_);
}

bool EditorWindow::Create(HINSTANCE instance, bool quitOnClose) {
    instance_ = instance;
    quitOnClose_ = quitOnClose;
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);

    WindowClassSpec spec;
    spec.name = kClassName;
    spec.style = CS_DBLCLKS;
    spec.cursor = IDC_ARROW;
    spec.background = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    spec.programIcon = true;
    if (!RegisterClassOnce(spec)) return false;

    const Settings& settings = GetSettings();
    // Templates and tool preferences are read before anything is shown; SaveSettings writes the
    // same fields back.
    templates_ = TemplatesFromSettings(settings);
    tools_.resetTool = settings.EditorResetTool;
    tools_.panButton = settings.EditorPanButton;

    // The menu is built before the window and passed with it to CreateFor; when the window cannot
    // be made nothing else owns the menu, hence the DestroyMenu.
    menu_ = BuildMenuBar();
    if (!CreateFor(kClassName, 0, kRetusaName, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                   1280, 860, nullptr, reinterpret_cast<INT_PTR>(menu_))) {
        if (menu_) DestroyMenu(menu_);
        menu_ = nullptr;
        return false;
    }
    font_.reset(CreateMessageFont());

    // The toolbar: glyph buttons whose texts are their tooltips.
    toolbar_ = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"",
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS |
                                   CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN,
                               0, kToolbarTop, 100, 30, hwnd_, reinterpret_cast<HMENU>(INT_PTR{kToolbarId}),
                               instance, nullptr);
    if (toolbar_) {
        SetWindowTheme(toolbar_, L"Explorer", nullptr);
        SendMessageW(toolbar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        SendMessageW(toolbar_, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_MIXEDBUTTONS);
        // The glyph size follows the window's DPI: 20 px at 96 DPI, MulDiv(20, 144, 96) = 30 px at
        // 144 DPI.
        const int glyph = MulDiv(kGlyphSize, static_cast<int>(Dpi()), 96);
        toolbarImages_.reset(ImageList_Create(glyph, glyph, ILC_COLOR32, 32, 4));
        disabledImages_.reset(ImageList_Create(glyph, glyph, ILC_COLOR32, 32, 4));
        SendMessageW(toolbar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(toolbarImages_.get()));
        SendMessageW(toolbar_, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(disabledImages_.get()));
        std::vector<TBBUTTON> buttons;
        for (const ToolbarEntry& entry : ToolbarEntries()) {
            TBBUTTON b{};
            if (entry.id == 0) {
                b.fsStyle = BTNS_SEP;
            } else {
                const std::wstring tip = TooltipText(entry.text);
                tooltips_.push_back(tip);
                int image = -1;
                // Without an icon font the tooltip's first letter stands in for the glyph. A greyed
                // button shows the same glyph in the grey-text colour.
                const wchar_t letter = tip.empty() ? 0 : tip[0];
                const ScopedBitmap bmp(DrawIconGlyph(entry.glyph, glyph, GetSysColor(COLOR_BTNTEXT), letter));
                const ScopedBitmap grey(DrawIconGlyph(entry.glyph, glyph, GetSysColor(COLOR_GRAYTEXT), letter));
                // An image is added only when both bitmaps exist and then to both lists together,
                // so an index in the normal list is also the button's index in the disabled list;
                // otherwise the button shows no image.
                if (bmp && grey) {
                    image = ImageList_Add(toolbarImages_.get(), bmp.get(), nullptr);
                    ImageList_Add(disabledImages_.get(), grey.get(), nullptr);
                }
                b.iBitmap = image >= 0 ? image : I_IMAGENONE;
                b.idCommand = entry.id;
                b.fsState = TBSTATE_ENABLED;
                // Tool buttons form a check group, so pressing one releases the others, like the
                // radio items in the menu.
                b.fsStyle = BTNS_BUTTON | (entry.id >= kCmdToolFirst ? BTNS_CHECKGROUP : 0);
            }
            buttons.push_back(b);
        }
        // The texts are kept by the window; each button points at its own.
        size_t next = 0;
        // The string pointers are taken only after every push_back, because growing tooltips_ may
        // move its strings and leave earlier c_str() pointers dangling; tooltips_ has to stay
        // unchanged while the toolbar uses them.
        for (TBBUTTON& b : buttons) {
            if (b.idCommand != 0) b.iString = reinterpret_cast<INT_PTR>(tooltips_[next++].c_str());
        }
        SendMessageW(toolbar_, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
        SendMessageW(toolbar_, TB_AUTOSIZE, 0, 0);
    }

    options_.Create(hwnd_, font_.get());
    // Both callbacks capture this, so paint and input from the canvas land on this object's
    // PaintCanvas and CanvasInput.
    if (!canvas_.Create(
            hwnd_, kCanvasId,
            [this](ID2D1DeviceContext* context, int width, int height) { PaintCanvas(context, width, height); },
            [this](UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
                return CanvasInput(msg, wParam, lParam, result);
            })) {
        return false;
    }

    RECT client{};
    GetClientRect(hwnd_, &client);
    // Layout runs before the swap chain is made, since the swap chain's buffers take the canvas's
    // client size.
    LayoutChildren(client.right, client.bottom);
    bool device = false;
    {
        std::lock_guard<std::recursive_mutex> lock(OffscreenMutex());
        ID2D1DeviceContext* context = EnsureOffscreenContext();
        // The context is fetched and the swap chain bound under the device's lock; the renderer is
        // made on the same context, so it only exists when the canvas can present.
        if (context && canvas_.CreateSwapChain(OffscreenD3DDevice(), context)) {
            renderer_ = std::make_unique<DocumentRenderer>(context);
            device = true;
        }
    }
    // Without a device the window is torn down and Create reports failure.
    if (!device) {
        MessageBoxW(hwnd_, L"Не удалось создать графическое устройство Direct2D.", kRetusaName, MB_OK | MB_ICONERROR);
        DestroyWindow(hwnd_);
        return false;
    }

    const std::vector<ACCEL> keys = AcceleratorEntries();
    // CreateAcceleratorTableW builds the table from the entries it is given, so the local vector
    // may go out of scope afterwards.
    accelerators_ = CreateAcceleratorTableW(const_cast<ACCEL*>(keys.data()), static_cast<int>(keys.size()));
    Refresh();
    return true;
}

void EditorWindow::LayoutChildren(int width, int height) {
    int toolbarHeight = 30;
    if (toolbar_) {
        const DWORD size = static_cast<DWORD>(SendMessageW(toolbar_, TB_GETBUTTONSIZE, 0, 0));
        // With 30 px buttons the option bar starts at 4 + 30 + 2 = 36 and the canvas at 36 + 34 =
        // 70, filling the remaining height; both canvas sizes are kept at least 1.
        toolbarHeight = std::max<int>(HIWORD(size), 24);
        MoveWindow(toolbar_, 0, kToolbarTop, width, toolbarHeight, TRUE);
    }
    const int optionsTop = kToolbarTop + toolbarHeight + 2;
    options_.Layout(optionsTop, kOptionsHeight);
    const int canvasTop = optionsTop + kOptionsHeight;
    if (canvas_.Handle()) MoveWindow(canvas_.Handle(), 0, canvasTop, std::max(width, 1), std::max(height - canvasTop, 1), TRUE);
}

void EditorWindow::OnResize(int width, int height) { LayoutChildren(width, height); }

bool EditorWindow::PreTranslate(MSG& msg) {
    if (!hwnd_) return false;
    // Only messages for this window or its children are looked at, so other windows on the same
    // thread keep their keys.
    if (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd)) return false;
    if (msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE)) {
        wchar_t cls[32] = {};
        GetClassNameW(msg.hwnd, cls, 32);
        // A drop-down list keeps its own Enter and Escape while it is open.
        if (lstrcmpiW(cls, WC_COMBOBOXW) != 0 || !SendMessageW(msg.hwnd, CB_GETDROPPEDSTATE, 0, 0)) {
            // Enter and Escape are taken here before the focused control gets them, from any
            // child.
            OnKeyDown(msg.wParam);
            return true;
        }
    }
    // A matched accelerator arrives as WM_COMMAND with lParam 0, which HandleMessage passes to
    // OnCommand.
    return accelerators_ && TranslateAcceleratorW(hwnd_, accelerators_, &msg);
}

CommandState EditorWindow::CurrentCommandState() const {
    CommandState state;
    state.hasImage = document_.image != nullptr;
    state.canUndo = document_.CanUndo();
    state.canRedo = document_.CanRedo();
    state.dirty = document_.dirty;
    state.objectSelected = tools_.SelectedObject(document_) != nullptr;
    state.cropActive = false;
    state.tool = tools_.CurrentTool();
    return state;
}

void EditorWindow::SaveSettings() const {
    Settings& settings = GetSettings();
    TemplatesToSettings(templates_, settings);
    settings.EditorPanButton = tools_.panButton;
    settings.EditorResetTool = tools_.resetTool;
    settings.Save();
}

LRESULT EditorWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND: {
        OptionChange change;
        // Notifications from option-bar controls are claimed first, then the colour and fill
        // buttons, which open the colour dialog.
        if (lParam && options_.ChangeFromCommand(wParam, lParam, change)) {
            OnOptionChange(change);
            return 0;
        }
        const int id = LOWORD(wParam);
        if (lParam && (id == kOptColour || id == kOptFill) && HIWORD(wParam) == BN_CLICKED) {
            ChooseColour(id);
            return 0;
        }
        // Of the rest, only menu and accelerator commands (lParam 0) and toolbar clicks reach
        // OnCommand; notifications from other child controls are dropped.
        if (!lParam || reinterpret_cast<HWND>(lParam) == toolbar_) OnCommand(id);
        return 0;
    }
    case WM_HSCROLL: {
        OptionChange change;
        if (options_.ChangeFromScroll(wParam, lParam, change)) OnOptionChange(change);
        return 0;
    }
    case WM_INITMENUPOPUP:
        // Availability is worked out afresh each time a pop-up opens rather than on every change.
        ApplyMenuState(menu_, CurrentCommandState());
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(wParam);
        return 0;
    case WM_SETFOCUS:
        // Focus is handed to the canvas so that keys reach CanvasInput.
        if (canvas_.Handle()) SetFocus(canvas_.Handle());
        return 0;
    case WM_CLOSE:
        // A cancelled answer, or a save that fails or is cancelled, keeps the window open.
        if (!AskToSaveChanges()) return 0;
        DestroyWindow(hwnd_);
        return 0;
    case WM_DESTROY: {
        std::lock_guard<std::recursive_mutex> lock(OffscreenMutex());
        // The renderer and checker brush hold resources of the shared device, so they are released
        // under its lock; the message then still reaches WindowBase.
        renderer_.reset();
        checker_.Reset();
        if (quitOnClose_) PostQuitMessage(0);
        break;
    }
    }
    return WindowBase::HandleMessage(msg, wParam, lParam);
}

void EditorWindow::OnCommand(int id) {
    if (!IsCommandAvailable(id, CurrentCommandState())) {
        // Save without changes does nothing; everything else that is greyed is ignored too.
        return;
    }
    switch (id) {
    case kCmdOpen: CommandOpen(); break;
    case kCmdSave: CommandSave(); break;
    case kCmdSaveAs: CommandSaveAs(); break;
    case kCmdUndo:
    case kCmdRedo: {
        // The size is noted before the step so that an undo or redo that changes the picture's
        // size recentres it; on success the selection is cleared and the renderer's image marked
        // stale.
        const uint32_t w = document_.width, h = document_.height;
        if (id == kCmdUndo ? document_.Undo() : document_.Redo()) {
            tools_.Select(-1);
            if (renderer_) renderer_->MarkImageStale();
            if (w != document_.width || h != document_.height) CentreImage();
        }
        break;
    }
    case kCmdCopyImage: CommandCopy(); break;
    case kCmdDeleteObject: tools_.DeleteSelected(document_); break;
    // Exit goes through WM_CLOSE, so it asks about unsaved changes like the close button does.
    case kCmdExit: PostMessageW(hwnd_, WM_CLOSE, 0, 0); break;
    case kCmdFit:
        view_.Fit(static_cast<float>(canvas_.ClientWidth()), static_cast<float>(canvas_.ClientHeight()),
                  static_cast<float>(document_.width), static_cast<float>(document_.height));
        break;
    case kCmdActualSize:
        view_.ActualSize(static_cast<float>(canvas_.ClientWidth()), static_cast<float>(canvas_.ClientHeight()));
        break;
    case kCmdAbout: CommandAbout(); break;
    default:
        // A tool id maps to its index by subtracting 200: id 205 selects tool 5.
        if (id >= kCmdToolFirst && id <= kCmdToolLast) ChooseTool(id - kCmdToolFirst);
        break;
    }
    Refresh();
}

void EditorWindow::ChooseTool(int tool) {
    tools_.SelectTool(tool);
    // Focus returns to the canvas after a toolbar or menu pick, so keys go on reaching
    // CanvasInput.
    if (canvas_.Handle()) SetFocus(canvas_.Handle());
}

void EditorWindow::OnKeyDown(WPARAM key) {
    if (key == VK_ESCAPE) {
        tools_.Escape();
        Refresh();
    } else if (key == VK_RETURN) {
        // Enter applies a crop; the crop tool comes later.
    } else if (key == VK_DELETE) {
        // Delete goes through OnCommand, so it obeys the same availability rule as the menu item.
        OnCommand(kCmdDeleteObject);
    }
}

// ----- Files -----

void EditorWindow::ShowWarning(const std::wstring& text) const {
    MessageBoxW(hwnd_, text.c_str(), kRetusaName, MB_OK | MB_ICONWARNING);
}

bool EditorWindow::AskToSaveChanges() {
    if (!document_.dirty) return true;
    const int answer = MessageBoxW(hwnd_, L"Изменения не сохранены. Сохранить?", kRetusaName,
                                   MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return false;
    // A Yes answer yields whatever the save returns, so a cancelled Save As dialog or a failed
    // write also stops the close or the open.
    if (answer == IDYES) return CommandSave();
    return true;
}

void EditorWindow::CommandOpen() {
    if (!AskToSaveChanges()) {
        Refresh();
        return;
    }
    wchar_t path[520] = {};
    OPENFILENAMEW ofn{sizeof(ofn)};
    ofn.hwndOwner = hwnd_;
    ofn.lpstrFilter = kOpenFilter;
    ofn.lpstrFile = path;
    // Matches the size of the path buffer.
    ofn.nMaxFile = 520;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_EXPLORER;
    if (!GetOpenFileNameW(&ofn)) return;
    OpenFile(path);
}

bool EditorWindow::OpenFile(const std::wstring& path) {
    OpenedPicture picture;
    // The document is replaced only after a successful open, so a failed open leaves the current
    // picture as it was.
    if (!OpenPicture(path, picture) || !picture.image) {
        ShowWarning(L"Не удалось открыть файл.");
        return false;
    }
    document_.Open(picture.image, path);
    openedFormat_ = picture.format;
    openedFrames_ = picture.frameCount;
    tools_.CancelCapture();
    tools_.Select(-1);
    if (renderer_) renderer_->MarkImageStale();
    // Zoom is reset before centring so the new picture is centred at its actual size.
    view_.zoom = 1;
    view_.userZoomed = false;
    CentreImage();
    Refresh();
    return true;
}

bool EditorWindow::CommandSave() {
    if (!document_.image) return false;
    // Without a path, or when CanSaveInPlace rejects the opened format and frame count for this
    // path, Save turns into Save As.
    if (document_.path.empty() || !CanSaveInPlace(openedFormat_, openedFrames_, document_.path)) {
        return CommandSaveAs();
    }
    return WriteTo(document_.path);
}

bool EditorWindow::CommandSaveAs() {
    if (!document_.image) return false;
    wchar_t path[520] = {};
    std::wstring initial = document_.path;
    // A path that cannot be written in place is swapped for SaveAsSuggestion's proposal before the
    // dialog opens.
    if (!initial.empty() && !CanSaveInPlace(openedFormat_, openedFrames_, initial)) initial = SaveAsSuggestion(initial);
    // The path is copied only when it leaves room for the terminator, which the zeroed buffer
    // already holds; a longer path leaves the field empty.
    if (initial.size() < 520) std::copy(initial.begin(), initial.end(), path);
    OPENFILENAMEW ofn{sizeof(ofn)};
    ofn.hwndOwner = hwnd_;
    ofn.lpstrFilter = kSaveFilter;
    ofn.lpstrFile = path;
    ofn.nMaxFile = 520;
    ofn.lpstrDefExt = L"png";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_EXPLORER;
    // The filter preselected follows the suggested path; anything other than JPEG or TIFF selects
    // PNG, index 1.
    switch (SaveFormatForPath(initial)) {
    case SaveFormat::Jpeg: ofn.nFilterIndex = 2; break;
    case SaveFormat::Tiff: ofn.nFilterIndex = 3; break;
    default: ofn.nFilterIndex = 1; break;
    }
    if (!GetSaveFileNameW(&ofn)) return false;
    return WriteTo(path);
}

bool EditorWindow::WriteTo(const std::wstring& path) {
    // Objects are merged into the image first so the file holds what the canvas shows; when
    // merging fails nothing is written.
    if (!Flatten()) return false;
    if (!SavePicture(document_.image.Get(), path)) {
        ShowWarning(L"Не удалось сохранить файл.");
        Refresh();
        return false;
    }
    document_.path = path;
    document_.dirty = false;
    // The recorded format follows the saved file's extension and the frame count becomes 1, so the
    // next Save can write in place to the same path.
    switch (SaveFormatForPath(path)) {
    case SaveFormat::Jpeg: openedFormat_ = L"jpeg"; break;
    case SaveFormat::Tiff: openedFormat_ = L"tiff"; break;
    default: openedFormat_ = L"png"; break;
    }
    openedFrames_ = 1;
    Refresh();
    return true;
}

bool EditorWindow::Flatten() {
    if (!renderer_) return false;
    const FlattenOutcome outcome = FlattenObjects(document_, *renderer_);
    // A completed merge changes the objects, so the selection is cleared; other ok() outcomes
    // return without a redraw, and a failure shows its message when there is one.
    if (outcome.result == FlattenResult::kDone) {
        tools_.Select(-1);
        Refresh();
        return true;
    }
    if (outcome.ok()) return true;
    if (!outcome.message.empty()) ShowWarning(outcome.message);
    Refresh();
    return false;
}

void EditorWindow::CommandCopy() {
    // A copy without the objects would lack what was drawn over the picture, blurs included:
    // nothing is copied when they cannot be merged.
    if (!Flatten()) return;
    if (!CopyImageToClipboard(hwnd_, document_.image.Get())) {
        ShowWarning(L"Не удалось поместить изображение в буфер обмена.");
    }
}

void EditorWindow::CommandAbout() {
    std::wstring text = kRetusaName;
    text += L"\nВерсия ";
    text += kVersion;
    MessageBoxW(hwnd_, text.c_str(), kRetusaName, MB_OK | MB_ICONINFORMATION);
}

// ----- State shown -----

void EditorWindow::Refresh() {
    // Title, toolbar and option bar are updated before the canvas is drawn and presented.
    RefreshTitle();
    RefreshToolbar();
    RefreshOptions();
    canvas_.Repaint();
}

void EditorWindow::RefreshTitle() {
    if (hwnd_) SetWindowTextW(hwnd_, EditorTitle(document_.path, document_.dirty).c_str());
}

void EditorWindow::RefreshToolbar() {
    if (!toolbar_) return;
    const CommandState state = CurrentCommandState();
    for (const ToolbarEntry& entry : ToolbarEntries()) {
        if (entry.id == 0) continue;
        // Buttons use the same availability rule as the menu, so a greyed menu item and its
        // toolbar button agree.
        SendMessageW(toolbar_, TB_ENABLEBUTTON, entry.id, MAKELONG(IsCommandAvailable(entry.id, state) ? 1 : 0, 0));
        if (entry.id >= kCmdToolFirst) {
            // Only the button whose id is kCmdToolFirst plus the current tool is pressed.
            SendMessageW(toolbar_, TB_CHECKBUTTON, entry.id, MAKELONG(entry.id == kCmdToolFirst + state.tool ? 1 : 0, 0));
        }
    }
}

void EditorWindow::RefreshOptions() {
    // Which options are shown depends on the selected object or, failing that, the current tool.
    const int type = ShownType(document_, tools_.Selected(), tools_.CurrentTool());
    options_.Update(type, ShownValues(document_, tools_.Selected(), templates_), tools_.CurrentTool(), document_.width,
                    document_.height);
}

void EditorWindow::OnOptionChange(const OptionChange& change) {
    const int type = ShownType(document_, tools_.Selected(), tools_.CurrentTool());
    // Unlike Refresh, the toolbar is not updated here, since an option change does not alter
    // command availability through this path.
    optionsEditor_.Apply(document_, templates_, tools_.Selected(), type, change);
    RefreshTitle();
    RefreshOptions();  // the value labels, and the controls a check box shows or hides
    canvas_.Repaint();
}

void EditorWindow::ChooseColour(int control) {
    const Object& values = ShownValues(document_, tools_.Selected(), templates_);
    CHOOSECOLORW cc{sizeof(cc)};
    cc.hwndOwner = hwnd_;
    // The dialog opens on the fill colour for the fill button and on the outline colour otherwise;
    // customColours_ persists across calls, so custom colours survive between dialogs.
    cc.rgbResult = static_cast<COLORREF>(ColorToSetting(control == kOptFill ? values.fill : values.colour));
    cc.lpCustColors = customColours_;
    cc.Flags = CC_FULLOPEN | CC_RGBINIT;
    if (!ChooseColorW(&cc)) return;
    // The chosen colour is applied as a single-phase change.
    OnOptionChange({control, static_cast<int>(cc.rgbResult), TrackPhase::Single});
}

void EditorWindow::CentreImage() {
    view_.Centre(static_cast<float>(canvas_.ClientWidth()), static_cast<float>(canvas_.ClientHeight()),
                 static_cast<float>(document_.width), static_cast<float>(document_.height));
}

// ----- Canvas -----

void EditorWindow::PaintCanvas(ID2D1DeviceContext* context, int, int) {
    // The background is cleared before the early return, so a canvas without a picture still shows
    // it.
    context->Clear(D2D1::ColorF(0.36f, 0.36f, 0.38f, 1.0f));
    if (!document_.image || !renderer_) return;
    renderer_->SetContext(context);  // drops what it made on a device since replaced
    // The brush belongs to the device it was made on, so a new device generation forces a new
    // brush.
    if (checkerGeneration_ != OffscreenDeviceGeneration()) {
        checker_.Reset();
        checkerGeneration_ = OffscreenDeviceGeneration();
    }
    // An 800 x 600 picture at zoom 0.5 and offset (100, 50) gives the rectangle from (100, 50) to
    // (500, 350).
    const D2D1_RECT_F imageRect = D2D1::RectF(view_.offsetX, view_.offsetY,
                                              view_.offsetX + static_cast<float>(document_.width) * view_.zoom,
                                              view_.offsetY + static_cast<float>(document_.height) * view_.zoom);
    if (!checker_) {
        // 16 x 16 tile of 8 x 8 squares, light grey and white.
        uint32_t pixels[16 * 16];
        for (int y = 0; y < 16; ++y) {
            // The two quadrants where x / 8 and y / 8 differ are white: x = 3, y = 10 gives 0 ^ 1
            // = 1, white.
            for (int x = 0; x < 16; ++x) pixels[y * 16 + x] = ((x / 8) ^ (y / 8)) ? 0xFFFFFFFFu : 0xFFCCCCCCu;
        }
        ComPtr<ID2D1Bitmap> tile;
        const D2D1_BITMAP_PROPERTIES props =
            D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
        if (SUCCEEDED(context->CreateBitmap(D2D1::SizeU(16, 16), pixels, 16 * 4, props, &tile))) {
            context->CreateBitmapBrush(
                tile.Get(), D2D1::BitmapBrushProperties(D2D1_EXTEND_MODE_WRAP, D2D1_EXTEND_MODE_WRAP,
                                                        D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR),
                &checker_);
        }
    }
    if (checker_) context->FillRectangle(imageRect, checker_.Get());
    // Scale first, then translate, so an image point (x, y) lands at (x * zoom + offsetX, y * zoom
    // + offsetY), the same mapping as imageRect, and the renderer draws in image pixels.
    context->SetTransform(D2D1::Matrix3x2F::Scale(view_.zoom, view_.zoom) *
                          D2D1::Matrix3x2F::Translation(view_.offsetX, view_.offsetY));
    renderer_->Draw(document_, tools_.Selected(), tools_.InProgress(), nullptr);
    // The identity transform is restored, as the paint callback's contract expects.
    context->SetTransform(D2D1::Matrix3x2F::Identity());
}

PointF EditorWindow::ImagePoint(LPARAM lParam) const {
    return view_.CanvasToImage({static_cast<float>(GET_X_LPARAM(lParam)), static_cast<float>(GET_Y_LPARAM(lParam))});
}

void EditorWindow::StartPan(LPARAM lParam) {
    panning_ = true;
    panFrom_ = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // Capture keeps mouse moves coming while the pointer is outside the canvas.
    SetCapture(canvas_.Handle());
}

void EditorWindow::SetCursorFor(PointF p) {
    LPCWSTR shape = IDC_ARROW;
    if (document_.image) {
        switch (tools_.CursorAt(document_, p, view_.zoom)) {
        case CursorKind::Move: shape = IDC_SIZEALL; break;
        case CursorKind::SizeNWSE: shape = IDC_SIZENWSE; break;
        case CursorKind::SizeNESW: shape = IDC_SIZENESW; break;
        case CursorKind::SizeNS: shape = IDC_SIZENS; break;
        case CursorKind::SizeWE: shape = IDC_SIZEWE; break;
        case CursorKind::Hand: shape = IDC_HAND; break;
        case CursorKind::Cross: shape = IDC_CROSS; break;
        default: break;
        }
    }
    // The cursor is kept so WM_SETCURSOR can show it again without asking the tools.
    cursor_ = LoadCursorW(nullptr, shape);
    SetCursor(cursor_);
}

void EditorWindow::EditText(int index) {
    if (index < 0 || static_cast<size_t>(index) >= document_.objects.size()) return;
    std::wstring text = document_.objects[static_cast<size_t>(index)].text;
    // The text is replaced only when the dialog is accepted; Refresh runs either way.
    if (ShowTextDialog(hwnd_, text)) tools_.ReplaceObjectText(document_, index, text);
    Refresh();
}

void EditorWindow::AskTextForNewObject() {
    std::wstring text;
    canvas_.Repaint();  // the new box shows behind the dialog
    const bool accepted = ShowTextDialog(hwnd_, text);
    // A cancelled dialog hands FinishText an empty text.
    tools_.FinishText(document_, accepted ? text : std::wstring());
    Refresh();
}

bool EditorWindow::CanvasInput(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(canvas_.Handle());
        if (!document_.image) return true;
        // A negative value from GetKeyState means Space is held: a left drag then pans in every
        // tool.
        if (GetKeyState(VK_SPACE) < 0) {
            StartPan(lParam);
            return true;
        }
        // The selection is noted so the option bar is rebuilt only when the press changed it.
        const int selectedBefore = tools_.Selected();
        const PressResult press =
            tools_.Press(document_, ImagePoint(lParam), msg == WM_LBUTTONDBLCLK, view_.zoom, templates_.drawing);
        switch (press.action) {
        case PressAction::Capture: SetCapture(canvas_.Handle()); break;
        case PressAction::Pan: StartPan(lParam); break;
        // EditText refreshes on its own, so nothing else is redrawn here.
        case PressAction::EditText: EditText(press.object); return true;
        default: break;
        }
        if (selectedBefore != tools_.Selected()) RefreshOptions();
        RefreshTitle();
        canvas_.Repaint();
        return true;
    }
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
        SetFocus(canvas_.Handle());
        // panButton 1 lets the middle button pan and 2 the right one; any other value pans with
        // neither.
        if (document_.image && tools_.panButton == (msg == WM_MBUTTONDOWN ? 1 : 2)) StartPan(lParam);
        return true;
    case WM_MOUSEMOVE: {
        if (panning_) {
            const POINT now{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // Each move pans by the distance since the previous move, then becomes the new
            // starting point.
            view_.Pan(static_cast<float>(now.x - panFrom_.x), static_cast<float>(now.y - panFrom_.y));
            panFrom_ = now;
            canvas_.Repaint();
        } else if (tools_.Drawing() || tools_.Dragging()) {
            tools_.Move(document_, ImagePoint(lParam));
            canvas_.Repaint();
        } else {
            // While nothing is under way, moving only updates the cursor for what lies beneath the
            // pointer.
            SetCursorFor(ImagePoint(lParam));
        }
        return true;
    }
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP: {
        // Any button's release ends a pan.
        if (panning_) {
            panning_ = false;
            ReleaseCapture();
            return true;
        }
        // Only a left release finishes a drawing or a drag.
        if (msg != WM_LBUTTONUP || !(tools_.Drawing() || tools_.Dragging())) return true;
        const ReleaseResult release =
            tools_.Release(document_, ImagePoint(lParam), static_cast<float>(document_.height));
        // Release runs before ReleaseCapture, because the WM_CAPTURECHANGED that follows cancels
        // any drawing or dragging still under way.
        ReleaseCapture();
        if (release.action == ReleaseAction::NeedsText) {
            AskTextForNewObject();
        } else {
            Refresh();
        }
        return true;
    }
    case WM_CAPTURECHANGED:
        // When capture is taken away mid-drag, the unfinished stroke or move is dropped.
        if (tools_.Drawing() || tools_.Dragging()) {
            tools_.CancelCapture();
            canvas_.Repaint();
        }
        panning_ = false;
        return true;
    case WM_MOUSEWHEEL: {
        if (!document_.image) return true;
        // Partial deltas accumulate until they reach a notch: 60 + 60 gives one notch and rest 0;
        // -200 gives -1 notch with -80 left, since integer division truncates toward zero.
        wheelRest_ += GET_WHEEL_DELTA_WPARAM(wParam);
        const int notches = wheelRest_ / WHEEL_DELTA;
        wheelRest_ -= notches * WHEEL_DELTA;
        if (notches == 0) return true;
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The wheel message carries screen coordinates, so they are converted before zooming
        // around that point.
        ScreenToClient(canvas_.Handle(), &at);
        view_.Wheel(notches, static_cast<float>(at.x), static_cast<float>(at.y));
        canvas_.Repaint();
        return true;
    }
    case WM_SETCURSOR:
        // Outside the client area the default handling keeps the border cursors.
        if (LOWORD(lParam) == HTCLIENT) {
            SetCursor(cursor_ ? cursor_ : LoadCursorW(nullptr, IDC_ARROW));
            result = TRUE;
            return true;
        }
        return false;
    case WM_KEYDOWN:
        OnKeyDown(wParam);
        return true;
    case WM_GETDLGCODE:
        // The canvas asks for every key, so dialog-style navigation does not take them.
        result = DLGC_WANTALLKEYS;
        return true;
    default:
        return false;
    }
}

}  // namespace Editor
