#include "main-program/browser/preview_pane.h"

#include "main-program/special-viewers/comics/comic_cache.h"
#include "main-program/special-viewers/torrent/torrent_info.h"

#include <algorithm>
#include <utility>

#include "common/image_decoder.h"
#include "common/log.h"
#include "common/path_text.h"
#include "common/posted_payload.h"
#include "common/settings.h"
#include "common/task_pool.h"
#include "main-program/browser/list_items.h"

namespace {

// Rows passed over while a key repeats are about 30 ms apart: a job that still is the newest
// after this pause is most likely for the row the user stopped on.
constexpr DWORD kSettleMilliseconds = 40;
// Below this a pane is being dragged nearly shut; decoding smaller would only look poor when it
// opens again before the next request.
constexpr int kMinBoxSide = 64;

// Produces the picture for a preview job: a comic book by its first page (extracted into the
// book's cache folder). Drawings have a producer of their own (the stored preview); until it
// exists their rows read as unreadable, which shows the same failure text as a damaged picture.
bool ProducePicture(const std::wstring& path, bool isComic, bool isDrawing, int maxWidth, int maxHeight,
                    LoadedImage& out) {
    if (isDrawing) return false;
    if (isComic) {
        const std::wstring page = ExtractComicPage(path);
        return !page.empty() && DecodeForDisplay(page, maxWidth, maxHeight, out);
    }
    return DecodeForDisplay(path, maxWidth, maxHeight, out);
}

// One JSON job as queued on the preview pool; runs on a worker. The same two checks as a picture
// job keep fast scrolling from reading every file passed over.
void RunJsonJob(const std::wstring& path, const std::shared_ptr<std::atomic<uint64_t>>& sequence, uint64_t number,
                HWND receiver) {
    if (sequence->load(std::memory_order_acquire) != number) return;
    Sleep(kSettleMilliseconds);
    if (sequence->load(std::memory_order_acquire) != number) return;
    auto result = std::make_unique<JsonResult>();
    result->number = number;
    result->path = path;
    result->document = JsonView::LoadDocument(path);
    PostOwned(receiver, WM_BROWSER_JSON_READY, std::move(result));
}

// One picture job as queued on the preview pool; runs on a worker.
void RunPictureJob(uint64_t generation, const std::wstring& path, bool isComic, bool isDrawing, int maxWidth,
                   int maxHeight, const std::shared_ptr<std::atomic<uint64_t>>& sequence, uint64_t number,
                   HWND receiver, UINT message) {
    if (sequence->load(std::memory_order_acquire) != number) {
        Log(L"preview skip seq=%llu", static_cast<unsigned long long>(number));
        return;
    }
    Sleep(kSettleMilliseconds);
    if (sequence->load(std::memory_order_acquire) != number) {
        Log(L"preview skip2 seq=%llu", static_cast<unsigned long long>(number));
        return;
    }
    const ULONGLONG start = GetTickCount64();
    auto picture = std::make_shared<LoadedImage>();
    const bool ok = ProducePicture(path, isComic, isDrawing, maxWidth, maxHeight, *picture);
    Log(L"preview loaded seq=%llu ok=%d in %u ms", static_cast<unsigned long long>(number), ok ? 1 : 0,
        static_cast<unsigned>(GetTickCount64() - start));

    auto result = std::make_unique<PreviewResult>();
    result->generation = generation;
    result->path = path;
    if (ok) result->picture = std::move(picture);
    PostOwned(receiver, message, std::move(result));
}

}  // namespace

PreviewKind PreviewKindOf(const ListItem& item) {
    if (item.isFolder || item.isParent) return PreviewKind::Folder;
    // The order follows the pane's decision: a name that matched two tables goes to the first.
    if (item.isModel) return PreviewKind::Model;
    if (item.isJson) return PreviewKind::Json;
    if (item.isPicture) return PreviewKind::Picture;
    if (item.isComic) return PreviewKind::Comic;
    if (item.isDrawing) return PreviewKind::Drawing;
    if (item.isTorrent) return PreviewKind::Torrent;
    return PreviewKind::Other;
}

PreviewBox PreviewDecodeBox(int clientWidth, int clientHeight, bool shrinkLarge) {
    if (!shrinkLarge) return {};
    return {std::max(clientWidth, kMinBoxSide) * 2, std::max(clientHeight, kMinBoxSide) * 2};
}

PreviewVerdict JudgePreviewResult(const PreviewResult& result, uint64_t currentGeneration,
                                  std::wstring_view previewPath) {
    if (result.generation != currentGeneration) return PreviewVerdict::DropOldGeneration;
    if (!EqualsNoCase(result.path, previewPath)) return PreviewVerdict::DropOtherPath;
    return result.picture ? PreviewVerdict::Show : PreviewVerdict::Fail;
}

PreviewPane::PreviewPane(TaskPool& pool, HWND receiver, UINT message)
    : pool_(pool), receiver_(receiver), message_(message) {}

bool PreviewPane::Create(HWND parent, int id, std::function<void()> onDoubleClick) {
    onDoubleClick_ = std::move(onDoubleClick);
    WindowClassSpec spec;
    spec.name = kPreviewClass;
    spec.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    if (!RegisterClassOnce(spec)) return false;
    if (!CreateFor(kPreviewClass, 0, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 10, 10, parent, id)) {
        return false;
    }
    Attach(hwnd_);
    return true;
}

LRESULT PreviewPane::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT:
            if (view_.Window()) {
                Paint();
            } else {
                ValidateRect(hwnd_, nullptr);
            }
            return 0;
        case WM_SIZE:
            Resize();
            return 0;
        case WM_LBUTTONDBLCLK:
            if (onDoubleClick_) onDoubleClick_();
            return 0;
        case WM_ERASEBKGND:
            return 1;
        default:
            return WindowBase::HandleMessage(msg, wParam, lParam);
    }
}

void PreviewPane::Attach(HWND previewWindow) {
    view_.Attach(previewWindow);
    json_ = std::make_unique<JsonView::JsonPane>();
    if (!json_->Create(previewWindow)) json_.reset();  // JSON files then show as other files
    view_.SetBackground(GetSysColor(COLOR_BTNFACE));
    // The view's own default is white text, meant for the viewer's black background; on the
    // light pane a failure text shown before any other text would be all but invisible.
    SetTextStyle(kPreviewPlainTextColour, false);
    const Settings& s = GetSettings();
    SetOptions(s.EnlargeSmall, s.ShrinkLarge, s.HighQuality);
}

void PreviewPane::SetOptions(bool enlargeSmall, bool shrinkLarge, bool highQuality) {
    shrinkLarge_ = shrinkLarge;
    view_.SetOptions(enlargeSmall, shrinkLarge, highQuality);
}

void PreviewPane::Paint() {
    HWND hwnd = view_.Window();
    if (!hwnd) return;
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    view_.Render();
    EndPaint(hwnd, &ps);
}

void PreviewPane::Resize() {
    view_.Resize();
    if (json_ && IsWindowVisible(json_->Handle())) json_->ShowOverParent();
}

PreviewVerdict PreviewPane::OnPreviewReady(LPARAM posted) {
    return OnPreviewReady(TakeOwned<PreviewResult>(posted));
}

PreviewVerdict PreviewPane::OnPreviewReady(std::unique_ptr<PreviewResult> result) {
    if (!result) return PreviewVerdict::DropOtherPath;  // nothing to show for anything
    const uint64_t current = pool_.Generation();
    const PreviewVerdict verdict = JudgePreviewResult(*result, current, previewPath_);
    switch (verdict) {
    case PreviewVerdict::DropOldGeneration:
        Log(L"preview drop: old generation %llu != %llu", static_cast<unsigned long long>(result->generation),
            static_cast<unsigned long long>(current));
        break;
    case PreviewVerdict::DropOtherPath:
        Log(L"preview drop: another file is under the cursor now");
        break;
    case PreviewVerdict::Show:
        view_.SetImage(*result->picture);
        Log(L"preview shown %ls", result->path.c_str());
        break;
    case PreviewVerdict::Fail:
        view_.SetMessage(kPreviewUnavailable);
        Log(L"preview failed %ls", result->path.c_str());
        break;
    }
    return verdict;
}

void PreviewPane::ShowForRow(PreviewKind kind, const std::wstring& fullPath) {
    if (kind == PreviewKind::Json && json_) {
        RequestJsonPreview(fullPath);
        previewPath_.clear();
        torrentPath_.clear();
        return;
    }
    HideJson();
    if (kind != PreviewKind::Torrent) torrentPath_.clear();
    switch (kind) {
    case PreviewKind::Picture:
    case PreviewKind::Comic:
    case PreviewKind::Drawing: {
        if (!previewPath_.empty() && EqualsNoCase(previewPath_, fullPath)) {
            const PreviewBox box = CurrentBox();
            if (VersionOf(fullPath) == previewVersion_ && box.width == previewBox_.width &&
                box.height == previewBox_.height) {
                return;  // requested already: shown, failed, or on its way
            }
        }
        RequestPreview(fullPath);
        return;
    }
    case PreviewKind::Folder:
        SetTextStyle(kPreviewPlainTextColour, false);
        view_.SetMessage(L"");
        break;
    case PreviewKind::Torrent: {
        // A torrent is small (at most 64 MiB is read) and its summary is wanted at once; it is
        // read again only when the file changed, not at every tick.
        const FileVersion version = VersionOf(fullPath);
        if (torrentPath_.empty() || !EqualsNoCase(torrentPath_, fullPath) || !(version == torrentVersion_)) {
            torrentPath_ = fullPath;
            torrentVersion_ = version;
            SetTextStyle(kPreviewTorrentTextColour, true);
            view_.SetMessage(TorrentPreviewText(fullPath).c_str());
        }
        break;
    }
    case PreviewKind::Model:  // their own views come later; until then they are plain files
    case PreviewKind::Json:
    case PreviewKind::Other:
        SetTextStyle(kPreviewPlainTextColour, false);
        view_.SetMessage(kPreviewNotPicture);
        break;
    }
    // A picture result still on its way must not replace the text.
    previewPath_.clear();
}

void PreviewPane::RequestPreview(const std::wstring& path) {
    if (path.empty()) return;
    previewPath_ = path;
    const PreviewBox box = CurrentBox();
    previewVersion_ = VersionOf(path);
    previewBox_ = box;
    const uint64_t number = sequence_->fetch_add(1, std::memory_order_acq_rel) + 1;
    Log(L"preview request seq=%llu %ls", static_cast<unsigned long long>(number), path.c_str());
    const bool isComic = IsComicFile(path);
    const bool isDrawing = IsDrawingFile(path);
    pool_.Enqueue(
        pool_.Generation(),
        [path, isComic, isDrawing, box, sequence = sequence_, number, receiver = receiver_,
         message = message_](uint64_t generation) {
            RunPictureJob(generation, path, isComic, isDrawing, box.width, box.height, sequence, number, receiver,
                          message);
        },
        TaskPosition::Front);
}

void PreviewPane::Clear() {
    HideJson();
    torrentPath_.clear();
    view_.SetMessage(nullptr);
    previewPath_.clear();
}

void PreviewPane::RequestJsonPreview(const std::wstring& path) {
    if (!json_ || path.empty()) return;
    json_->ShowOverParent();
    if (!jsonPath_.empty() && EqualsNoCase(jsonPath_, path)) return;
    jsonPath_ = path;
    json_->ShowLoading();
    const uint64_t number = sequence_->fetch_add(1, std::memory_order_acq_rel) + 1;
    pool_.Enqueue(
        pool_.Generation(),
        [path, sequence = sequence_, number, receiver = receiver_](uint64_t) {
            RunJsonJob(path, sequence, number, receiver);
        },
        TaskPosition::Front);
}

bool PreviewPane::OnJsonReady(LPARAM posted) {
    std::unique_ptr<JsonResult> result = TakeOwned<JsonResult>(posted);
    if (!result || !json_ || jsonPath_.empty() || !EqualsNoCase(result->path, jsonPath_)) return false;
    json_->ShowDocument(result->document);  // none: "Не удалось прочитать файл"
    return true;
}

void PreviewPane::HideJson() {
    if (!json_) return;
    if (IsWindowVisible(json_->Handle()) || !jsonPath_.empty()) json_->Hide();
    jsonPath_.clear();
}

PreviewBox PreviewPane::CurrentBox() const {
    RECT client = {};
    if (HWND hwnd = view_.Window()) GetClientRect(hwnd, &client);
    return PreviewDecodeBox(client.right - client.left, client.bottom - client.top, shrinkLarge_);
}

PreviewPane::FileVersion PreviewPane::VersionOf(const std::wstring& path) {
    FileVersion version;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return version;
    version.known = true;
    version.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    version.written =
        (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    return version;
}

void PreviewPane::SetTextStyle(COLORREF colour, bool padded) {
    textColour_ = colour;
    textPadded_ = padded;
    view_.SetTextStyle(colour, padded);
}
