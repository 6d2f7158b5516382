#pragma once
// The browser's preview pane for pictures and plain texts. The pane makes its window and answers
// its painting, sizing and double-click itself (Create), or is bound to a window someone else
// makes (Attach), whose procedure then calls Paint and Resize; the browser forwards the posted
// results. It decides what the pane shows for the focused row, queues the decoding on the preview
// pool and accepts only the result for the row that is still focused.
//
// Fast scrolling is the design case: every request takes the next number of one shared atomic
// counter; a queued job whose number is no longer the newest does nothing, a job that does start
// waits 40 ms and checks again, and a result is shown only when it belongs to the pool's current
// generation (the folder has not changed) and to the path previewed now.
#include "common/image_view.h"
#include "common/loaded_image.h"
#include "common/window_base.h"
#include "main-program/app_messages.h"
#include "main-program/browser/list_item.h"
#include "main-program/special-viewers/json/json_document.h"
#include "main-program/special-viewers/json/json_pane.h"

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class TaskPool;

inline constexpr const wchar_t* kPreviewClass = L"ZAVGlimraPreview";

// A preview job posts its PreviewResult with WM_BROWSER_PREVIEW_READY (main-program/app_messages.h)
// through PostOwned: the receiver owns it, the job frees it itself when the post fails.

// Texts the pane shows in place of a picture.
inline constexpr const wchar_t* kPreviewNotPicture = L"Не изображение";
inline constexpr const wchar_t* kPreviewUnavailable = L"Предпросмотр недоступен";
// Style of those texts: grey and centred.
inline constexpr COLORREF kPreviewPlainTextColour = RGB(120, 120, 120);
// A torrent's summary: dark, with padding.
inline constexpr COLORREF kPreviewTorrentTextColour = RGB(30, 30, 30);

// What a row is, as far as the preview cares.
enum class PreviewKind {
    Folder,   // a folder or ".."
    Picture,
    Comic,    // .cbz / .cbr: previewed by its first page
    Drawing,  // .dwg: previewed by its stored picture
    Model,    // 3D models: for now shown as another file
    Json,     // the JSON panel
    Torrent,  // its summary as text
    Other,
};

PreviewKind PreviewKindOf(const ListItem& item);

// The decoding box for a preview window of the given client size: with shrinking on, twice the
// client size (each side taken as at least 64 first), so that a picture zoomed a little in the
// pane still looks sharp; without it, 0 x 0 (full resolution).
struct PreviewBox {
    int width = 0;
    int height = 0;
};
PreviewBox PreviewDecodeBox(int clientWidth, int clientHeight, bool shrinkLarge);

// A finished picture job, posted with WM_BROWSER_PREVIEW_READY.
struct PreviewResult {
    uint64_t generation = 0;  // of the preview pool when the job was queued
    std::wstring path;
    LoadedImagePtr picture;   // null when the file could not be read or decoded
};

// A finished JSON job, posted with WM_BROWSER_JSON_READY.
struct JsonResult {
    uint64_t number = 0;  // the request's sequence number
    std::wstring path;
    std::shared_ptr<const JsonView::Document> document;  // null when the file could not be read
};

// What becomes of a result that reached the interface thread.
enum class PreviewVerdict {
    DropOldGeneration,  // the user has navigated since the request
    DropOtherPath,      // another row is focused now
    Show,
    Fail,               // for the previewed path, but without a picture
};

// The arrival rule as a plain function: generation first, then the path (ignoring case).
PreviewVerdict JudgePreviewResult(const PreviewResult& result, uint64_t currentGeneration,
                                  std::wstring_view previewPath);

class PreviewPane : public WindowBase {
public:
    // pool: the browser's preview pool (it must outlive the pane's requests: the browser stops
    // the pool before it destroys the receiver). receiver: the window that gets the results.
    PreviewPane(TaskPool& pool, HWND receiver, UINT message = WM_BROWSER_PREVIEW_READY);
    ~PreviewPane() override = default;

    // Makes the pane's own window (class "ZAVGlimraPreview") as a child and attaches to it;
    // onDoubleClick runs when the user double-clicks the pane. False when it cannot.
    bool Create(HWND parent, int id, std::function<void()> onDoubleClick);
    // Binds the picture view to the preview window with the button-face background, grey
    // centred text and the quality options of the settings.
    void Attach(HWND previewWindow);
    // The fit and quality options (EnlargeSmall, ShrinkLarge, HighQuality) changed.
    void SetOptions(bool enlargeSmall, bool shrinkLarge, bool highQuality);

    // Hooks for the procedure of an attached window (the pane's own window calls them itself).
    // WM_PAINT: begins and ends the paint itself.
    void Paint();
    // WM_SIZE.
    void Resize();
    // WM_BROWSER_PREVIEW_READY: takes ownership of the posted result (lParam).
    PreviewVerdict OnPreviewReady(LPARAM posted);
    PreviewVerdict OnPreviewReady(std::unique_ptr<PreviewResult> result);

    // The focused row's decision (the browser's tick calls it with the row's kind and full path).
    // A picture already requested for the same file, unchanged on disk and for the same decoding
    // box, is not decoded again: ticks come with every repaint of the list.
    void ShowForRow(PreviewKind kind, const std::wstring& fullPath);
    // Queues a picture preview of the path (ignored for an empty path).
    void RequestPreview(const std::wstring& path);
    // Shows the JSON panel over the pane and, for a file other than the one shown, reads it on
    // the pool ("Чтение…" meanwhile).
    void RequestJsonPreview(const std::wstring& path);
    // WM_BROWSER_JSON_READY: takes ownership of the posted result (lParam). False when it was not
    // for the JSON file shown now.
    bool OnJsonReady(LPARAM posted);
    // Navigation: no picture, no text, no previewed path, the JSON panel hidden.
    void Clear();
    JsonView::JsonPane* JsonPanel() const { return json_.get(); }
    const std::wstring& JsonPath() const { return jsonPath_; }

    ImageView& View() { return view_; }
    const ImageView& View() const { return view_; }
    const std::wstring& PreviewPath() const { return previewPath_; }
    // Shared with the model and JSON previews: the newest request of any kind silences the rest.
    const std::shared_ptr<std::atomic<uint64_t>>& Sequence() const { return sequence_; }
    COLORREF TextColour() const { return textColour_; }
    bool TextPadded() const { return textPadded_; }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void SetTextStyle(COLORREF colour, bool padded);
    void HideJson();
    PreviewBox CurrentBox() const;

    TaskPool& pool_;
    std::function<void()> onDoubleClick_;
    HWND receiver_;
    UINT message_;
    ImageView view_;
    bool shrinkLarge_ = true;
    std::wstring previewPath_;
    std::unique_ptr<JsonView::JsonPane> json_;  // made with the pane's window, hidden until used
    std::wstring jsonPath_;
    // What the last picture request was for: the file's size and write time, and the box.
    struct FileVersion {
        uint64_t size = 0;
        uint64_t written = 0;
        bool known = false;
        bool operator==(const FileVersion&) const = default;
    };
    static FileVersion VersionOf(const std::wstring& path);
    FileVersion previewVersion_;
    // The torrent whose summary is shown, and its version when it was read.
    std::wstring torrentPath_;
    FileVersion torrentVersion_;
    PreviewBox previewBox_;
    std::shared_ptr<std::atomic<uint64_t>> sequence_ = std::make_shared<std::atomic<uint64_t>>(0);
    COLORREF textColour_ = RGB(255, 255, 255);  // the view's own default
    bool textPadded_ = false;
};
