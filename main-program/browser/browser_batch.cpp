/*
 * Runs the browser's batch tools on the window's current selection. Each tool gathers paths from
 * BrowserWindow state and hands them to a dialog or an exporter. On success it reloads the folder
 * through the window's renaming helper, so that a chosen name is selected again; on cancel it
 * gives the focus back to the list. PicturePaths narrows the selected rows to picture files, and
 * AskVideoPath wraps the system save dialog for the GIF export.
 */
#include "main-program/browser/browser_batch.h"

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include "common/app_identity.h"
#include "common/gif_animation.h"
#include "common/image_decoder.h"
#include "common/path_text.h"
#include "main-program/app_messages.h"
#include "main-program/batch-tools/convert/convert_dialog.h"
#include "main-program/batch-tools/gif_mp4/gif_to_mp4.h"
#include "main-program/batch-tools/rename/rename_dialog.h"
#include "main-program/browser/browser_window.h"

namespace {

constexpr const wchar_t* kNoPicturesText = L"Выделите изображения для конвертации.";
constexpr const wchar_t* kNotGifText = L"Выберите файл GIF.";
constexpr const wchar_t* kOneFrameText = L"В этом GIF только один кадр — конвертировать в видео нечего.";
constexpr const wchar_t* kGifTooLargeText =
    L"Кадры этого GIF не помещаются в память целиком — видео получилось бы неполным, поэтому оно не записано.";
// Description and pattern each end with a null, and the literal's own terminating null adds the
// second null that ends the list.
constexpr wchar_t kMp4Filter[] = L"Видео MP4\0*.mp4\0";
constexpr DWORD kSaveBufferChars = 32768;

// The system's save dialog for the video; empty when cancelled.
std::wstring AskVideoPath(HWND owner, const std::wstring& suggested, const std::wstring& folder) {
    std::wstring buffer(kSaveBufferChars, L'\0');
    // The suggestion is copied only when it is shorter than the buffer, so at least one null stays
    // after it; a longer suggestion leaves the file field empty.
    if (suggested.size() < buffer.size()) suggested.copy(buffer.data(), suggested.size());
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = kMp4Filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = kSaveBufferChars;
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrDefExt = L"mp4";
    // OFN_OVERWRITEPROMPT makes the user confirm before an existing file is chosen, and
    // OFN_NOCHANGEDIR leaves the process's current directory as it was.
    ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameW(&ofn)) return {};
    // The dialog writes a null-terminated path into the fixed buffer, so cutting at the first null
    // drops the unused characters.
    buffer.resize(wcslen(buffer.c_str()));
    return buffer;
}

}  // namespace

std::vector<std::wstring> PicturePaths(const std::vector<ListItem>& rows, const std::vector<int>& selected,
                                       const std::wstring& folder) {
    std::vector<std::wstring> paths;
    for (int row : selected) {
        // Indices outside rows are skipped.
        if (row < 0 || row >= static_cast<int>(rows.size())) continue;
        const ListItem& item = rows[row];
        if (item.isParent || item.isFolder || !item.isPicture) continue;
        paths.push_back(JoinPath(folder, item.name));
    }
    return paths;
}

void BrowserBatchTools::ReloadSelecting(const std::wstring& name) { window_.renaming_.ReloadSelecting(name); }

void BrowserBatchTools::RenameSelection() {
    const std::vector<std::wstring> paths = window_.SelectedPaths();
    if (paths.empty()) return;
    std::wstring firstNewName;
    // firstNewName receives the name to select after the reload.
    if (ShowBatchRenameDialog(window_.hwnd_, paths, &firstNewName)) {
        ReloadSelecting(firstNewName);
    } else {
        SetFocus(window_.list_);
    }
}

void BrowserBatchTools::ConvertSelection() {
    std::vector<int> selected;
    // Walking LVNI_SELECTED from -1 yields the rows in index order, so PicturePaths gets them top
    // to bottom.
    for (int row = ListView_GetNextItem(window_.list_, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(window_.list_, row, LVNI_SELECTED)) {
        selected.push_back(row);
    }
    const std::vector<std::wstring> paths = PicturePaths(window_.rows_, selected, window_.folder_);
    if (paths.empty()) {
        MessageBoxW(window_.hwnd_, kNoPicturesText, kProgramName, MB_OK | MB_ICONINFORMATION);
        return;
    }
    const int first = window_.FirstSelectedFile();
    // The name is taken before the dialog runs, because the reload afterwards rebuilds rows_.
    const std::wstring firstName = first >= 0 ? window_.rows_[first].name : std::wstring();
    if (ShowBatchConvertDialog(window_.hwnd_, paths)) {
        ReloadSelecting(firstName);
    } else {
        SetFocus(window_.list_);
    }
}

void BrowserBatchTools::SaveGifAsVideo() {
    const int row = window_.FirstSelectedFile();
    // The extension test ignores letter case, so "A.GIF" passes; a folder is refused even when its
    // name ends in .gif.
    if (row < 0 || row >= static_cast<int>(window_.rows_.size()) || window_.rows_[row].isFolder ||
        !EqualsNoCase(FileExtension(window_.rows_[row].name), L".gif")) {
        MessageBoxW(window_.hwnd_, kNotGifText, kProgramName, MB_OK | MB_ICONINFORMATION);
        return;
    }
    const std::wstring gifName = window_.rows_[row].name;
    const std::wstring gifPath = window_.FullPath(row);
    Gif::Animation animation;
    // Starts as NotAnimation, which leads to the one-frame message unless the decoder reports
    // another outcome.
    Gif::Outcome outcome = Gif::Outcome::NotAnimation;
    {
        HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        Gif::DecodeGifAnimation(gifPath, animation, Gif::DecodeLimits{}, &outcome);
        SetCursor(previous);
    }
    // A cut-short decode is refused as too large even when the outcome is Animation, since the
    // video would lack frames; any other outcome gets the one-frame message.
    if (outcome != Gif::Outcome::Animation || animation.cutShort) {
        const bool tooLarge = outcome == Gif::Outcome::TooLarge || animation.cutShort;
        MessageBoxW(window_.hwnd_, tooLarge ? kGifTooLargeText : kOneFrameText, kProgramName,
                    MB_OK | (tooLarge ? MB_ICONWARNING : MB_ICONINFORMATION));
        return;
    }
    const std::wstring output = AskVideoPath(window_.hwnd_, SuggestedMp4Path(gifPath), window_.folder_);
    if (output.empty()) {
        SetFocus(window_.list_);
        return;
    }
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    const Mp4ExportResult result = ExportGifToMp4(animation, gifPath, output, 50);
    SetCursor(previous);
    // Assigning an empty animation releases the decoded frames before the modal message box waits
    // for the user.
    animation = Gif::Animation{};  // the frames are no longer needed while the message is up
    if (!result.ok) {
        MessageBoxW(window_.hwnd_, result.error.c_str(), kProgramName, MB_OK | MB_ICONWARNING);
        SetFocus(window_.list_);
        return;
    }
    MessageBoxW(window_.hwnd_, Mp4DoneText(result, FileNameOf(output)).c_str(), kProgramName,
                MB_OK | MB_ICONINFORMATION);
    // Reselects the GIF, not the new video, after the reload.
    ReloadSelecting(gifName);
}
