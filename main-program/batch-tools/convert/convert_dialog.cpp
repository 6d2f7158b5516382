/*
 * Shows a modal dialog that collects conversion options, runs RunConversion over the given files
 * on a worker thread, and reports progress and a summary. BuildControls fills the controls from
 * the stored settings. StartConversion reads the controls back, saves them and starts the worker.
 * The worker posts WM_CONVERT_FILE_STARTED, carrying an owned file name, for each file and
 * WM_CONVERT_FINISHED at the end; the window procedure turns these into progress and status
 * updates. ConvertState lives on ShowBatchConvertDialog's stack: the UI thread and the worker
 * share only its atomic stop flag and its summary, which is written before the finish message and
 * read after a join.
 */
#include "main-program/batch-tools/convert/convert_dialog.h"

#include <commctrl.h>
#include <shlobj.h>

#include <atomic>
#include <memory>
#include <thread>

#include "common/app_identity.h"
#include "common/com_init.h"
#include "common/dialogs.h"
#include "common/file_checks.h"
#include "common/handles.h"
#include "common/posted_payload.h"
#include "common/settings.h"
#include "main-program/app_messages.h"
#include "main-program/batch-tools/convert/convert_options.h"
#include "main-program/batch-tools/convert/convert_run.h"

namespace {

constexpr wchar_t kClassName[] = L"ZAVGlimraConvert";
constexpr wchar_t kTitle[] = L"Конвертация изображений";
constexpr int kClientWidth = 560;
constexpr int kLeft = 20;
// 560 - 2 * 20 = 520, the width of the full-row controls: checks, note, progress bar and status.
constexpr int kWidth = kClientWidth - 2 * kLeft;
constexpr int kFieldLeft = 170;  // edits and lists after their labels
constexpr int kRowHeight = 24;

constexpr const wchar_t* kRunText = L"Конвертировать";
constexpr const wchar_t* kStopText = L"Остановить";
constexpr const wchar_t* kNoFolderText = L"Укажите существующую папку для результата.";
constexpr const wchar_t* kBrowseTitle = L"Куда сохранять результат";
constexpr const wchar_t* kJpegNote =
    L"Прогрессивный JPEG кодировщик Windows не поддерживает — файлы получаются обычные (baseline).";

// Everything the dialog works on, on the stack of ShowBatchConvertDialog. The worker reads only
// its own copies and writes `summary` before it posts WM_CONVERT_FINISHED; the dialog reads it
// after joining the worker.
struct ConvertState {
    std::vector<std::wstring> paths;
    DialogFonts fonts;
    // A GetSysColorBrush brush belongs to the system, so it is never deleted.
    HBRUSH background = GetSysColorBrush(COLOR_BTNFACE);
    HWND hwnd = nullptr;
    // Gets the focus once BuildControls returns; it is set to the run button.
    HWND focus = nullptr;
    std::thread worker;
    // UI thread only. It is true from a started run until OnFinished or WM_DESTROY, and it decides
    // whether the run and close buttons stop a run or act.
    bool running = false;
    // Atomic because the worker polls it while the UI thread sets it from the run button, the
    // close button or StopWorker.
    std::atomic<bool> stop{false};
    ConvertSummary summary;
    // RunModal's loop ends once this is set, by Finish or WM_DESTROY.
    bool done = false;
    // Returned by ShowBatchConvertDialog: true only when the last finished run converted at least
    // one file.
    bool result = false;
};

HWND Item(const ConvertState& s, int id) { return GetDlgItem(s.hwnd, id); }

// The control id travels in the HMENU slot, as child windows require. When creation fails, nullptr
// is returned and no font is set.
HWND AddControl(HWND parent, const wchar_t* className, int id, const wchar_t* text, DWORD style, DWORD exStyle, int x,
                int y, int w, int h, HFONT font) {
    HWND control = CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                                   nullptr);
    if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

// Labels sit 3 px lower than their 24-px field so the texts line up. Their width is 170 - 20 - 8 =
// 142, which leaves a gap before kFieldLeft.
HWND AddLabel(HWND parent, const wchar_t* text, int y, HFONT font) {
    return AddControl(parent, L"STATIC", -1, text, SS_LEFT | SS_NOPREFIX, 0, kLeft, y + 3, kFieldLeft - kLeft - 8, 20,
                      font);
}

// extraStyle is used to pass WS_GROUP, so each check box starts its own tab group after the radio
// pair.
HWND AddCheck(HWND parent, int id, const wchar_t* text, bool checked, int y, HFONT font, DWORD extraStyle = 0) {
    HWND box = AddControl(parent, L"BUTTON", id, text, BS_AUTOCHECKBOX | WS_TABSTOP | extraStyle, 0, kLeft, y, kWidth,
                          22, font);
    PrepareDialogCheck(box, font);
    SendMessageW(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    return box;
}

// The height of 240 sizes the opened drop-down list, not the closed box.
HWND AddDropDown(HWND parent, int id, std::initializer_list<const wchar_t*> texts, int selected, int y, int width,
                 HFONT font) {
    HWND list = AddControl(parent, WC_COMBOBOXW, id, L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, kFieldLeft, y,
                           width, 240, font);
    for (const wchar_t* text : texts) SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    return list;
}

bool IsChecked(const ConvertState& s, int id) { return SendMessageW(Item(s, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// With no selection (CB_ERR) the first item is assumed, so ReadOptions always gets an index of 0
// or more.
int Selection(const ConvertState& s, int id) {
    const LRESULT index = SendMessageW(Item(s, id), CB_GETCURSEL, 0, 0);
    return index == CB_ERR ? 0 : static_cast<int>(index);
}

std::wstring TextOf(HWND control) {
    // GetWindowTextLength may overstate the length. The buffer gets one extra slot for the
    // terminator and is then cut to the count actually copied.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

void ShowQuality(const ConvertState& s) {
    const int quality = static_cast<int>(SendMessageW(Item(s, kConvertQuality), TBM_GETPOS, 0, 0));
    // For example, a thumb at 85 shows "85 %".
    SetWindowTextW(Item(s, kConvertQualityText), (std::to_wstring(quality) + L" %").c_str());
}

// Returns 1 for PNG and 0 for JPEG, the same encoding as ConvertOptions::format and
// ConvertControlEnabled.
int ChosenFormat(const ConvertState& s) { return IsChecked(s, kConvertPng) ? 1 : 0; }

void UpdateEnabling(const ConvertState& s) {
    // Run, close, progress and status are left out because they stay enabled. The listed suffix,
    // existing-file, delete and radio controls fall to ConvertControlEnabled's default and are
    // disabled only while a run is active.
    static constexpr int kIds[] = {kConvertJpeg,       kConvertPng,        kConvertQuality,      kConvertQualityText,
                                   kConvertSubsampling, kConvertKeepMetadata, kConvertJpegNote,   kConvertInterlaced,
                                   kConvertPngFilter,  kConvertSameFolder, kConvertFolder,       kConvertBrowse,
                                   kConvertSuffix,     kConvertExisting,   kConvertDeleteSources};
    const int format = ChosenFormat(s);
    const bool sameFolder = IsChecked(s, kConvertSameFolder);
    for (int id : kIds) EnableWindow(Item(s, id), ConvertControlEnabled(id, format, sameFolder, s.running));
}

void BuildControls(ConvertState& s) {
    HWND hwnd = s.hwnd;
    const HFONT normal = s.fonts.normalFont;
    const ConvertOptions o = ConvertOptionsFromSettings(GetSettings());

    // AddSectionHeading returns the y below the heading; each section then advances y row by row,
    // and the final y sets the client height.
    int y = AddSectionHeading(hwnd, L"Формат", kLeft, 12, kWidth, s.fonts.headingFont);
    HWND jpeg = AddControl(hwnd, L"BUTTON", kConvertJpeg, L"JPEG", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 0, kLeft,
                           y, 120, 22, normal);
    HWND png = AddControl(hwnd, L"BUTTON", kConvertPng, L"PNG", BS_AUTORADIOBUTTON, 0, kLeft + 140, y, 120, 22, normal);
    PrepareDialogCheck(jpeg, normal);
    PrepareDialogCheck(png, normal);
    // Only a stored format of 1 selects PNG; any other value checks JPEG.
    SendMessageW(o.format == 1 ? png : jpeg, BM_SETCHECK, BST_CHECKED, 0);
    y += 32;

    y = AddSectionHeading(hwnd, L"Параметры JPEG", kLeft, y, kWidth, s.fonts.headingFont);
    AddLabel(hwnd, L"Качество:", y, normal);
    HWND quality = AddControl(hwnd, TRACKBAR_CLASSW, kConvertQuality, L"", TBS_HORZ | TBS_AUTOTICKS | WS_TABSTOP | WS_GROUP,
                              0, kFieldLeft - 6, y, 300, 30, normal);
    SendMessageW(quality, TBM_SETRANGE, FALSE, MAKELPARAM(1, 100));
    SendMessageW(quality, TBM_SETTICFREQ, 10, 0);
    SendMessageW(quality, TBM_SETPOS, TRUE, o.quality);
    AddControl(hwnd, L"STATIC", kConvertQualityText, L"", SS_LEFT | SS_NOPREFIX, 0, kFieldLeft + 304, y + 4, 60, 20,
               normal);
    y += 36;
    AddLabel(hwnd, L"Цветность:", y, normal);
    AddDropDown(hwnd, kConvertSubsampling,
                {L"4:2:0 — меньше размер", L"4:2:2 — компромисс", L"4:4:4 — без потерь цвета"}, o.subsampling, y, 260,
                normal);
    y += 32;
    AddCheck(hwnd, kConvertKeepMetadata, L"Сохранять EXIF (дата съёмки, камера, ориентация)", o.keepMetadata, y, normal,
             WS_GROUP);
    y += 26;
    AddControl(hwnd, L"STATIC", kConvertJpegNote, kJpegNote, SS_LEFT | SS_NOPREFIX, 0, kLeft, y, kWidth, 34,
               s.fonts.smallFont);
    y += 42;

    y = AddSectionHeading(hwnd, L"Параметры PNG", kLeft, y, kWidth, s.fonts.headingFont);
    AddCheck(hwnd, kConvertInterlaced, L"Чересстрочная развёртка (картинка проявляется постепенно)", o.interlaced, y,
             normal, WS_GROUP);
    y += 30;
    AddLabel(hwnd, L"Фильтр:", y, normal);
    AddDropDown(hwnd, kConvertPngFilter,
                {L"Автоматически", L"Без фильтра", L"Sub", L"Up", L"Average", L"Paeth", L"Адаптивный"}, o.pngFilter, y,
                200, normal);
    y += 36;

    y = AddSectionHeading(hwnd, L"Результат", kLeft, y, kWidth, s.fonts.headingFont);
    AddCheck(hwnd, kConvertSameFolder, L"Складывать рядом с исходными файлами", o.sameFolder, y, normal, WS_GROUP);
    y += 30;
    AddLabel(hwnd, L"Папка:", y, normal);
    AddControl(hwnd, L"EDIT", kConvertFolder, o.outputFolder.c_str(), ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE,
               kFieldLeft, y, kClientWidth - kLeft - kFieldLeft - 108, kRowHeight, normal);
    CreateDialogButton(hwnd, L"Обзор…", kClientWidth - kLeft - 100, y - 1, 100, 26, kConvertBrowse, normal, false);
    y += 32;
    AddLabel(hwnd, L"Добавить к имени:", y, normal);
    AddControl(hwnd, L"EDIT", kConvertSuffix, o.suffix.c_str(), ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE,
               kFieldLeft, y, 200, kRowHeight, normal);
    y += 32;
    AddLabel(hwnd, L"Если файл есть:", y, normal);
    // Stored policy 2 shows item 1 (overwrite), and any other value shows item 0 (skip).
    // ReadOptions maps the items back to 2 and 1.
    AddDropDown(hwnd, kConvertExisting, {L"Пропустить", L"Перезаписать"}, o.existingPolicy == 2 ? 1 : 0, y, 200, normal);
    y += 32;
    AddCheck(hwnd, kConvertDeleteSources, L"Удалять исходные файлы после конвертации", o.deleteSources, y, normal,
             WS_GROUP);
    y += 34;

    AddControl(hwnd, PROGRESS_CLASSW, kConvertProgress, L"", 0, 0, kLeft, y, kWidth, 18, normal);
    // The range runs from 0 to the file count. For example, with 5 files the third file's start
    // (index 2) puts the bar at 3 of 5, and OnFinished sets it to 5.
    SendMessageW(Item(s, kConvertProgress), PBM_SETRANGE32, 0, static_cast<LPARAM>(s.paths.size()));
    y += 26;
    // The summary may name the file that failed and the sources that were kept: room for three lines.
    AddControl(hwnd, L"STATIC", kConvertStatus, ConvertSelectedText(s.paths.size()).c_str(), SS_LEFT | SS_NOPREFIX, 0,
               kLeft, y, kWidth, 58, normal);
    y += 66;

    // x = 560 - 20 - 100 - 10 - 150 = 280. That ends 10 px before the close button at 440.
    CreateDialogButton(hwnd, kRunText, kClientWidth - kLeft - 100 - 10 - 150, y, 150, 30, kConvertRun, normal, true);
    CreateDialogButton(hwnd, L"Закрыть", kClientWidth - kLeft - 100, y, 100, 30, kConvertClose, normal, false);
    ShowQuality(s);
    UpdateEnabling(s);
    s.focus = Item(s, kConvertRun);
    // Client height is the button row's y plus the 30-px buttons and an 18-px bottom margin.
    CenterDialog(hwnd, GetWindow(hwnd, GW_OWNER), kClientWidth, y + 30 + 18);
}

ConvertOptions ReadOptions(const ConvertState& s) {
    ConvertOptions o;
    o.format = ChosenFormat(s);
    o.quality = static_cast<int>(SendMessageW(Item(s, kConvertQuality), TBM_GETPOS, 0, 0));
    o.subsampling = Selection(s, kConvertSubsampling);
    o.keepMetadata = IsChecked(s, kConvertKeepMetadata);
    o.interlaced = IsChecked(s, kConvertInterlaced);
    o.pngFilter = Selection(s, kConvertPngFilter);
    o.sameFolder = IsChecked(s, kConvertSameFolder);
    o.outputFolder = TextOf(Item(s, kConvertFolder));
    o.suffix = TextOf(Item(s, kConvertSuffix));
    o.deleteSources = IsChecked(s, kConvertDeleteSources);
    o.existingPolicy = Selection(s, kConvertExisting) == 1 ? 2 : 1;
    return o;
}

void StartConversion(ConvertState& s) {
    const ConvertOptions options = ReadOptions(s);
    // The options are saved before the folder check, so a refused run still keeps what was
    // entered.
    StoreConvertOptions(options, GetSettings());
    GetSettings().Save();
    // Without "same folder" the output folder must already exist; otherwise the run is not started
    // and no state changes.
    if (!options.sameFolder && !IsFolder(options.outputFolder)) {
        MessageBoxW(s.hwnd, kNoFolderText, kProgramName, MB_OK | MB_ICONWARNING);
        return;
    }
    s.running = true;
    s.stop = false;
    // Clears the previous run's counts so they cannot be mixed into this run's summary.
    s.summary = ConvertSummary{};
    SetDlgItemTextW(s.hwnd, kConvertRun, kStopText);
    InvalidateRect(Item(s, kConvertRun), nullptr, TRUE);
    SendMessageW(Item(s, kConvertProgress), PBM_SETPOS, 0, 0);
    UpdateEnabling(s);
    const HWND dialog = s.hwnd;
    // The worker gets its own copies of the paths and options, and the state pointer only for stop
    // and summary.
    std::vector<std::wstring> paths = s.paths;
    ConvertState* state = &s;
    // s.worker is never joinable here. StartConversion runs only while running is false, and
    // OnFinished and WM_DESTROY clear running only after joining.
    s.worker = std::thread([dialog, paths = std::move(paths), options, state] {
        ScopedComInit com(COINIT_MULTITHREADED);
        ConvertSummary summary =
            RunConversion(paths, options, state->stop, [dialog](size_t index, const std::wstring& fileName) {
                // Each name goes out in a heap copy owned by the message; OnFileStarted or
                // DrainOwned takes it and frees it.
                PostOwned(dialog, WM_CONVERT_FILE_STARTED, std::make_unique<std::wstring>(fileName),
                          static_cast<WPARAM>(index));
            });
        // COM is released on this thread before the finish is announced.
        com.reset();
        // Written before the post and read by OnFinished only after join, so the two threads never
        // touch it at once.
        state->summary = std::move(summary);
        PostMessageW(dialog, WM_CONVERT_FINISHED, 0, 0);
    });
}

// Ends the worker (it stops after its current file) and frees the messages it left queued.
void StopWorker(ConvertState& s) {
    if (!s.worker.joinable()) return;
    // join returns once RunConversion sees the stop flag and returns.
    s.stop = true;
    s.worker.join();
    // Messages posted before the join are still queued. Draining frees their owned names and keeps
    // a late finish message from reaching the window.
    DrainOwned<std::wstring>(s.hwnd, WM_CONVERT_FILE_STARTED);
    MSG ignored;
    while (PeekMessageW(&ignored, s.hwnd, WM_CONVERT_FINISHED, WM_CONVERT_FINISHED, PM_REMOVE | PM_NOYIELD)) {
    }
}

void Finish(ConvertState& s) {
    s.done = true;
    // DestroyWindow leads to WM_DESTROY, whose StopWorker returns at once when the thread was
    // already joined.
    DestroyWindow(s.hwnd);
}

void OnFinished(ConvertState& s) {
    // A finish message outside an active run is ignored.
    if (!s.running) return;
    if (s.worker.joinable()) s.worker.join();
    DrainOwned<std::wstring>(s.hwnd, WM_CONVERT_FILE_STARTED);  // starts posted before the end: stale now
    s.running = false;
    // Only the last run counts: a later run that converts nothing turns the result false.
    s.result = s.summary.converted > 0;
    SendMessageW(Item(s, kConvertProgress), PBM_SETPOS, static_cast<WPARAM>(s.paths.size()), 0);
    SetDlgItemTextW(s.hwnd, kConvertStatus, ConvertSummaryText(s.summary).c_str());
    SetDlgItemTextW(s.hwnd, kConvertRun, kRunText);
    InvalidateRect(Item(s, kConvertRun), nullptr, TRUE);
    UpdateEnabling(s);
    // The dialog closes itself only after a run with no failures that was not stopped. After a
    // stop, including one from Close, it stays open on the summary until Close is pressed again.
    if (s.summary.failed == 0 && !s.stop) Finish(s);
}

void OnFileStarted(ConvertState& s, WPARAM index, LPARAM payload) {
    // The payload is taken first so the name is freed even when the message is ignored.
    std::unique_ptr<std::wstring> name = TakeOwned<std::wstring>(payload);
    if (!s.running || !name) return;
    // index is zero-based, so the bar counts the file now in work.
    SendMessageW(Item(s, kConvertProgress), PBM_SETPOS, index + 1, 0);
    SetDlgItemTextW(s.hwnd, kConvertStatus, ConvertWorkingText(*name).c_str());
}

void BrowseForFolder(ConvertState& s) {
    BROWSEINFOW info{};
    info.hwndOwner = s.hwnd;
    info.lpszTitle = kBrowseTitle;
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    // The PIDL is freed by ScopedCoTaskMem; a cancelled browse returns null.
    ScopedCoTaskMem<void> chosen(SHBrowseForFolderW(&info));
    if (!chosen) return;
    ScopedCoTaskMem<wchar_t> path;
    // Only a file-system path is written to the folder box; a folder without one leaves the box as
    // it was.
    if (SUCCEEDED(SHGetNameFromIDList(static_cast<PCIDLIST_ABSOLUTE>(chosen.get()), SIGDN_FILESYSPATH, path.put())) &&
        path) {
        SetDlgItemTextW(s.hwnd, kConvertFolder, path.get());
    }
}

void OnCommand(ConvertState& s, int id, int code) {
    switch (id) {
        case kConvertRun:
            if (s.running) {
                // While running, the button only asks for a stop. OnFinished restores its text
                // after the worker returns.
                s.stop = true;
            } else {
                StartConversion(s);
            }
            return;
        case kConvertClose:
            if (s.running) {
                s.stop = true;
            } else {
                Finish(s);
            }
            return;
        case kConvertBrowse:
            if (!s.running) BrowseForFolder(s);
            return;
        case kConvertJpeg:
        case kConvertPng:
        case kConvertSameFolder:
            // Format and same-folder clicks change which controls apply.
            if (code == BN_CLICKED) UpdateEnabling(s);
            return;
        default:
            return;
    }
}

LRESULT CALLBACK ConvertDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ConvertState* s = DialogStateOf<ConvertState>(hwnd, message, lParam);
    // Before DialogStateOf has the state attached, messages go to DefWindowProc.
    if (!s) return DefWindowProcW(hwnd, message, wParam, lParam);
    LRESULT result = 0;
    if (HandleDialogBasics(*s, hwnd, message, wParam, lParam, kConvertJpegNote, &result)) return result;
    switch (message) {
        case WM_HSCROLL:
            // A trackbar reports its moves through WM_HSCROLL with its own handle in lParam.
            if (reinterpret_cast<HWND>(lParam) == Item(*s, kConvertQuality)) ShowQuality(*s);
            return 0;
        case WM_COMMAND:
            OnCommand(*s, LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_CONVERT_FILE_STARTED:
            OnFileStarted(*s, wParam, lParam);
            return 0;
        case WM_CONVERT_FINISHED:
            OnFinished(*s);
            return 0;
        case WM_CLOSE:
            // Closing the window acts like the close button, so during a run it only stops the
            // run.
            OnCommand(*s, kConvertClose, BN_CLICKED);
            return 0;
        case WM_DESTROY:
            // Joins the worker before the state on ShowBatchConvertDialog's stack can go away.
            StopWorker(*s);
            s->running = false;
            s->done = true;
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

// For example, with PNG chosen, same folder on and no run active: quality is disabled, the PNG
// filter is enabled, the folder is disabled and the suffix is enabled.
bool ConvertControlEnabled(int id, int format, bool sameFolder, bool running) {
    switch (id) {
        case kConvertRun:
        case kConvertClose:
        case kConvertProgress:
        case kConvertStatus:
            return true;
        case kConvertQuality:
        case kConvertQualityText:
        case kConvertSubsampling:
        case kConvertKeepMetadata:
        case kConvertJpegNote:
            return format == 0 && !running;
        case kConvertInterlaced:
        case kConvertPngFilter:
            return format == 1 && !running;
        case kConvertFolder:
        case kConvertBrowse:
            return !sameFolder && !running;
        default:
            return !running;
    }
}

std::wstring ConvertSelectedText(size_t count) { return L"Выбрано файлов: " + std::to_wstring(count); }

std::wstring ConvertWorkingText(const std::wstring& fileName) { return L"Обрабатывается: " + fileName; }

bool ShowBatchConvertDialog(HWND owner, const std::vector<std::wstring>& paths) {
    if (paths.empty()) return false;
    // Registers the trackbar and progress bar classes used by BuildControls.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    if (!RegisterDialogClass(kClassName, ConvertDialogProc)) return false;

    ConvertState state;
    state.paths = paths;
    // The 600x700 size is provisional: CenterDialog resizes the window to the computed client
    // area. &state reaches DialogStateOf as the creation parameter.
    HWND hwnd = CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME, kClassName, kTitle,
                                WS_POPUPWINDOW | WS_CAPTION | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, 600, 700,
                                owner, nullptr, GetModuleHandleW(nullptr), &state);
    if (!hwnd) return false;
    BuildControls(state);
    SetFocus(state.focus);
    // Pumps messages until state.done is set.
    RunModal(hwnd, owner, state.done);
    if (state.worker.joinable()) {  // the window went without WM_DESTROY reaching the state
        state.stop = true;
        state.worker.join();
    }
    return state.result;
}
