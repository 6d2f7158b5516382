/*
 * Builds and runs the modal replace dialog. It reads each file's size, write time and picture
 * size, makes a fitted preview for each side, then creates the window and its hand-placed controls
 * and waits for an answer. All state sits in one ReplaceState on ShowReplaceDialog's stack. The
 * dialog window gets a pointer to that state at creation, and each preview box gets a pointer to
 * its own Preview, so the state must outlive both windows. A thread-level flag turns away a second
 * request while a dialog is open. The exported helpers that format text, fit previews and blend
 * over a checkerboard keep no state.
 */
#include "main-program/file-operations/replace_dialog.h"

#include <shobjidl.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/dialogs.h"
#include "common/handles.h"
#include "common/image_decoder.h"
#include "common/bitmap32.h"
#include "common/path_text.h"
#include "common/svg_renderer.h"
#include "common/text_format.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr wchar_t kDialogClass[] = L"ZAVReplaceDialog";
constexpr wchar_t kPreviewClass[] = L"ZAVReplacePreview";
// The client size handed to CenterDialog; BuildControls places every control by hand within 760 x
// 504.
constexpr int kClientWidth = 760;
constexpr int kClientHeight = 504;
constexpr int kSourceBox = 680;   // pictures are decoded into this box first
// FitReplacePreview fits pictures into this box, which is 16 pixels smaller each way than the 340
// x 280 preview windows. The centred picture therefore keeps at least an 8-pixel margin.
constexpr int kPreviewWidth = 324;
constexpr int kPreviewHeight = 264;

// Ids only for the statics the dialog names; the fixed captions get 0.
constexpr int kHeadingId = 110;
constexpr int kHintId = 111;
constexpr int kExistingTextId = 112;
constexpr int kIncomingTextId = 113;

// One side's preview: a top-down DIB section, or none. Owned by the dialog's state.
struct Preview {
    ScopedBitmap bitmap;
    int width = 0;
    int height = 0;
    // Borrowed from the dialog's DialogFonts (set in BuildControls), not owned here.
    HFONT font = nullptr;  // for "Нет превью"
};

// Everything the dialog works on, on the stack of ShowReplaceDialog.
struct ReplaceState {
    std::wstring existingPath;
    std::wstring incomingPath;
    int remaining = 1;
    ReplaceSideFacts existing;
    ReplaceSideFacts incoming;
    Preview existingPreview;
    Preview incomingPreview;
    DialogFonts fonts;
    ScopedFont arrowFont;
    // A system brush from GetSysColorBrush, which is not deleted.
    HBRUSH background = GetSysColorBrush(COLOR_BTNFACE);
    HWND hwnd = nullptr;
    // The Skip button; it gets the focus once the controls exist.
    HWND focus = nullptr;
    // Stays Cancel unless a button sets another answer, so any other ending reads as Cancel.
    int answer = kReplaceCancel;
    // Set by Answer and again on WM_DESTROY; RunModal is given it to watch.
    bool done = false;
};

// Only one replace dialog asks at a time (the transfer waits on it); this thread's flag says
// whether one is open.
bool g_replaceDialogOpen = false;

// The shell's image of the item, as premultiplied 32-bit BGRA.
bool ShellImageOf(const std::wstring& path, LoadedImage& out) {
    ComPtr<IShellItemImageFactory> factory;
    if (FAILED(SHCreateItemFromParsingName(path.c_str(), nullptr, IID_PPV_ARGS(&factory)))) return false;
    ScopedBitmap image;
    // SIIGBF_BIGGERSIZEOK accepts an image larger than 680 x 680; MakePreview fits it afterwards
    // anyway.
    if (FAILED(factory->GetImage(SIZE{kSourceBox, kSourceBox}, SIIGBF_BIGGERSIZEOK, image.put())) || !image) {
        return false;
    }
    return PictureFromShellBitmap(image.get(), out);
}

// The picture a side shows before it is fitted: the decoded picture, else the shell's image.
bool PreviewSource(const std::wstring& path, LoadedImage& out) {
    if (IsImageFile(path)) {
        const bool svg = EqualsNoCase(FileExtension(path), L".svg");
        const bool decoded = svg ? RenderSvg(path, kSourceBox, kSourceBox, out)
                                 : DecodeImage(path, kSourceBox, kSourceBox, false, out);
        // A decode that claims success but yields no bitmap, or a zero size, falls through to the
        // shell's image.
        if (decoded && out.bitmap && out.bitmapWidth > 0 && out.bitmapHeight > 0) return true;
    }
    // Non-pictures and failed decodes both use the shell's image.
    return ShellImageOf(path, out) && out.bitmap;
}

// Fits the picture into the preview box and makes the DIB section the box copies to the screen.
void MakePreview(const std::wstring& path, Preview& preview) {
    LoadedImage source;
    // Each early return leaves the Preview without a bitmap, and PaintPreview then draws the
    // no-preview text.
    if (!PreviewSource(path, source)) return;
    IWICImagingFactory* wic = GetWicFactory();
    if (!wic) return;
    // Example: 1000 x 500 gives scale min(1, 0.324, 0.528) = 0.324, so the preview is 324 x 162.
    const SIZE fit = FitReplacePreview(source.bitmapWidth, source.bitmapHeight);
    ComPtr<IWICBitmapSource> fitted = source.bitmap;
    // A scaler is made only when the size changes; a picture already within the box is used as it
    // is.
    if (static_cast<uint32_t>(fit.cx) != source.bitmapWidth || static_cast<uint32_t>(fit.cy) != source.bitmapHeight) {
        ComPtr<IWICBitmapScaler> scaler;
        if (FAILED(wic->CreateBitmapScaler(&scaler)) ||
            FAILED(scaler->Initialize(source.bitmap.Get(), static_cast<UINT>(fit.cx), static_cast<UINT>(fit.cy),
                                      WICBitmapInterpolationModeFant))) {
            return;
        }
        fitted = scaler;
    }
    ComPtr<IWICFormatConverter> converter;
    // Premultiplied BGRA matches the 32-bit DIB and the blend in CompositeOverCheckerboard.
    if (FAILED(wic->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(fitted.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr,
                                     0.0, WICBitmapPaletteTypeCustom))) {
        return;
    }
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = fit.cx;
    bi.bmiHeader.biHeight = -fit.cy;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    ScopedBitmap dib(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib || !bits) return;
    // 32-bit rows need no padding, so a 324-wide picture has 1296-byte rows.
    const UINT stride = static_cast<UINT>(fit.cx) * 4;
    if (FAILED(converter->CopyPixels(nullptr, stride, stride * static_cast<UINT>(fit.cy), static_cast<BYTE*>(bits)))) {
        return;
    }
    // Blending makes every pixel opaque, so PaintPreview can copy it with a plain SRCCOPY and
    // transparency shows as a checkerboard.
    CompositeOverCheckerboard(static_cast<uint8_t*>(bits), fit.cx, fit.cy, static_cast<int>(stride));
    // Finishes pending GDI work before the section, whose bits were written directly, is handed to
    // the Preview.
    GdiFlush();
    preview.bitmap = std::move(dib);
    preview.width = fit.cx;
    preview.height = fit.cy;
}

void PaintPreview(HWND hwnd, const Preview* preview) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    ScopedBrush fill(CreateSolidBrush(RGB(250, 250, 250)));
    FillRect(dc, &rc, fill.get());
    ScopedBrush frame(CreateSolidBrush(RGB(210, 210, 210)));
    FrameRect(dc, &rc, frame.get());
    if (preview && preview->bitmap) {
        ScopedMemoryDC memory(CreateCompatibleDC(dc));
        ScopedSelectObject selected(memory.get(), preview->bitmap.get());
        // The picture is centred in the client area: a 324 x 162 picture in a 340 x 280 box is
        // drawn at (8, 59).
        BitBlt(dc, (rc.right - preview->width) / 2, (rc.bottom - preview->height) / 2, preview->width,
               preview->height, memory.get(), 0, 0, SRCCOPY);
    } else {
        ScopedSelectObject font(dc, preview ? preview->font : nullptr);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        DrawTextW(dc, L"Нет превью", -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    EndPaint(hwnd, &ps);
}

// The preview boxes find their side through their own creation parameter.
LRESULT CALLBACK PreviewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE: {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
            // lpCreateParams is the Preview that BuildControls passes, so each box paints its own
            // side.
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
            break;
        }
        case WM_ERASEBKGND:
            // WM_PAINT fills the whole client area itself, so skipping the erase avoids flicker.
            return 1;
        case WM_PAINT:
            PaintPreview(hwnd, reinterpret_cast<const Preview*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
            return 0;
        case WM_NCDESTROY:
            // Cleared so that nothing can reach the Preview through this window after destruction.
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            break;
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool RegisterPreviewClass() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // A class that is already registered counts as success, so repeated dialogs do not register it
    // twice.
    if (GetClassInfoExW(instance, kPreviewClass, &wc)) return true;
    wc.lpfnWndProc = PreviewProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kPreviewClass;
    return RegisterClassExW(&wc) != 0;
}

HWND AddStatic(HWND parent, int id, const std::wstring& text, DWORD style, int x, int y, int w, int h, HFONT font) {
    HWND control = CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                                   nullptr);
    if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

void BuildControls(ReplaceState& s) {
    HWND hwnd = s.hwnd;
    const DialogFonts& f = s.fonts;
    AddStatic(hwnd, kHeadingId, ReplaceHeading(s.existingPath), SS_LEFT | SS_ENDELLIPSIS | SS_NOPREFIX, 18, 18, 724,
              22, f.headingFont);
    AddStatic(hwnd, kHintId, ReplaceHint(s.remaining), SS_LEFT | SS_NOPREFIX, 18, 44, 724, 20, f.smallFont);
    AddStatic(hwnd, 0, L"Сейчас в папке", SS_LEFT, 18, 78, 340, 20, f.headingFont);
    AddStatic(hwnd, 0, L"Заменить на", SS_LEFT, 402, 78, 340, 20, f.headingFont);
    s.existingPreview.font = f.normalFont;
    s.incomingPreview.font = f.normalFont;
    CreateWindowExW(0, kPreviewClass, L"", WS_CHILD | WS_VISIBLE, 18, 102, 340, 280, hwnd, nullptr,
                    GetModuleHandleW(nullptr), &s.existingPreview);
    CreateWindowExW(0, kPreviewClass, L"", WS_CHILD | WS_VISIBLE, 402, 102, 340, 280, hwnd, nullptr,
                    GetModuleHandleW(nullptr), &s.incomingPreview);
    AddStatic(hwnd, 0, L"←", SS_CENTER | SS_CENTERIMAGE, 358, 222, 44, 40, s.arrowFont.get());
    // Each side is compared with the other, so "larger" and "newer" only go to a side that is
    // strictly greater; equal values mark neither side.
    AddStatic(hwnd, kExistingTextId, DescribeReplaceSide(s.existing, s.incoming), SS_LEFT | SS_NOPREFIX, 18, 390,
              340, 58, f.normalFont);
    AddStatic(hwnd, kIncomingTextId, DescribeReplaceSide(s.incoming, s.existing), SS_LEFT | SS_NOPREFIX, 402, 390,
              340, 58, f.normalFont);

    struct Button {
        const wchar_t* text;
        int width;
        int id;
    } buttons[] = {{L"Пропустить", 112, 100},
                   {L"Заменить", 112, 101},
                   {L"Пропустить для всех", 162, 102},
                   {L"Заменить для всех", 150, 103},
                   {L"Отмена", 100, IDCANCEL}};
    int total = 0;
    for (const Button& b : buttons) total += b.width;
    // The buttons are right-aligned: widths total 636, plus four 8-pixel gaps, so x starts at 74
    // and the last button ends at 742. That leaves the same 18-pixel margin as on the left.
    int x = 710 - total;
    for (const Button& b : buttons) {
        // The last argument is true only for Replace (101).
        HWND button = CreateDialogButton(hwnd, b.text, x, 456, b.width, 30, b.id, f.normalFont, b.id == 101);
        if (b.id == 100) s.focus = button;
        x += b.width + 8;
    }
}

// The answer is stored before DestroyWindow, whose WM_DESTROY sets done as well.
void Answer(ReplaceState& s, int answer) {
    s.answer = answer;
    s.done = true;
    DestroyWindow(s.hwnd);
}

LRESULT CALLBACK ReplaceDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ReplaceState* s = DialogStateOf<ReplaceState>(hwnd, message, lParam);
    if (!s) return DefWindowProcW(hwnd, message, wParam, lParam);
    LRESULT result = 0;
    if (HandleDialogBasics(*s, hwnd, message, wParam, lParam, 0, &result)) return result;
    switch (message) {
        case WM_COMMAND:
            // The ids match the buttons array in BuildControls.
            switch (LOWORD(wParam)) {
                case 100:
                    Answer(*s, kReplaceSkip);
                    return 0;
                case 101:
                    Answer(*s, kReplaceReplace);
                    return 0;
                case 102:
                    Answer(*s, kReplaceSkipAll);
                    return 0;
                case 103:
                    Answer(*s, kReplaceReplaceAll);
                    return 0;
                case IDCANCEL:
                    Answer(*s, kReplaceCancel);
                    return 0;
                default:
                    return 0;
            }
        case WM_CLOSE:
            // Closing the window from its caption counts as Cancel.
            Answer(*s, kReplaceCancel);
            return 0;
        case WM_DESTROY:
            // Any destruction, including one not caused by a button, ends the wait with the answer
            // stored so far.
            s->done = true;
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Clears the one-at-a-time flag however the dialog ends.
struct OpenFlag {
    // Set on construction and cleared in the destructor, so every return from ShowReplaceDialog
    // after this point reopens the way for the next dialog.
    OpenFlag() { g_replaceDialogOpen = true; }
    ~OpenFlag() { g_replaceDialogOpen = false; }
    OpenFlag(const OpenFlag&) = delete;
    OpenFlag& operator=(const OpenFlag&) = delete;
};

}  // namespace

ReplaceSideFacts ReadReplaceSideFacts(const std::wstring& path) {
    ReplaceSideFacts facts;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        // The high and low halves are joined into one 64-bit size; an unreadable file keeps 0.
        facts.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        facts.time = data.ftLastWriteTime;
    }
    ImageInfo info;
    // A width of 0 counts as unreadable, so height is left at 0 as well.
    if (IsImageFile(path) && ReadImageInfo(path, info) && info.width != 0) {
        facts.width = info.width;
        facts.height = info.height;
    }
    return facts;
}

std::wstring ReplaceHeading(const std::wstring& existingPath) {
    return L"В папке уже есть файл «" + FileNameOf(existingPath) + L"»";
}

std::wstring ReplaceHint(int remainingConflicts) {
    std::wstring text = L"Слева — файл, который лежит в папке сейчас, справа — тот, которым его заменят.";
    // With one conflict left, the count is not mentioned.
    if (remainingConflicts > 1) text += L" Совпадений осталось: " + std::to_wstring(remainingConflicts) + L".";
    return text;
}

std::wstring DescribeReplaceSide(const ReplaceSideFacts& side, const ReplaceSideFacts& other) {
    std::wstring text = FormatSizeKB(side.size);
    if (side.size > other.size) text += L"  · больше";
    text += L"\r\n";
    text += FormatFileTime(side.time);
    if (CompareFileTime(&side.time, &other.time) > 0) text += L"  · новее";
    if (side.width != 0) {
        wchar_t dimensions[48];
        swprintf(dimensions, 48, L"\r\n%u × %u", side.width, side.height);
        text += dimensions;
    }
    return text;
}

SIZE FitReplacePreview(uint32_t width, uint32_t height) {
    // A zero dimension gives 1 x 1 instead of dividing by zero.
    if (width == 0 || height == 0) return SIZE{1, 1};
    const double scale = std::min({1.0, static_cast<double>(kPreviewWidth) / width,
                                   static_cast<double>(kPreviewHeight) / height});
    // Rounding can reach 0 on thin pictures: 4000 x 5 scales by 0.081, so the height is 0.405,
    // rounds to 0 and is raised to 1.
    const LONG w = std::max<LONG>(1, static_cast<LONG>(std::lround(width * scale)));
    const LONG h = std::max<LONG>(1, static_cast<LONG>(std::lround(height * scale)));
    return SIZE{w, h};
}

void CompositeOverCheckerboard(uint8_t* pixels, int width, int height, int stride) {
    for (int y = 0; y < height; ++y) {
        uint8_t* row = pixels + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            uint8_t* p = row + static_cast<size_t>(x) * 4;
            const unsigned alpha = p[3];
            // Opaque pixels are left as they are.
            if (alpha == 255) continue;
            // The squares are 8 pixels wide; for example, pixel (9, 2) lies in square column 1 and
            // row 0, which differ, so it gets grey 204.
            const unsigned grey = ((x / 8) % 2 != (y / 8) % 2) ? 204 : 238;
            const unsigned under = grey * (255 - alpha);
            // Premultiplied colour plus grey times (1 - alpha), rounded. With alpha 128 over grey
            // 204 and a channel of 100, the added part is (204*127 + 127)/255 = 102, which gives
            // 202.
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::min(255u, p[c] + (under + 127) / 255));
            p[3] = 255;
        }
    }
}

int ShowReplaceDialog(HWND owner, const std::wstring& existingPath, const std::wstring& incomingPath,
                      int remainingConflicts) {
    // A second request returns Cancel before anything is read or created.
    if (g_replaceDialogOpen) return kReplaceCancel;
    if (!RegisterDialogClass(kDialogClass, ReplaceDialogProc) || !RegisterPreviewClass()) return kReplaceCancel;
    OpenFlag open;

    ReplaceState state;
    state.existingPath = existingPath;
    state.incomingPath = incomingPath;
    // Clamped so that a zero or negative count behaves like one conflict.
    state.remaining = std::max(1, remainingConflicts);
    state.existing = ReadReplaceSideFacts(existingPath);
    state.incoming = ReadReplaceSideFacts(incomingPath);
    MakePreview(existingPath, state.existingPreview);
    MakePreview(incomingPath, state.incomingPreview);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
        LOGFONTW arrow = metrics.lfMessageFont;
        // Doubling keeps the sign of lfHeight, so a negative character height stays negative.
        arrow.lfHeight *= 2;
        // If the metrics cannot be read, arrowFont stays empty and the arrow static gets a null
        // font.
        state.arrowFont.reset(CreateFontIndirectW(&arrow));
    }

    // Created with zero size; the client size is given later to CenterDialog. &state reaches
    // ReplaceDialogProc through DialogStateOf.
    HWND hwnd = CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME, kDialogClass, L"Замена файла",
                                WS_POPUPWINDOW | WS_CAPTION | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                                owner, nullptr, GetModuleHandleW(nullptr), &state);
    if (!hwnd) return kReplaceCancel;
    BuildControls(state);
    CenterDialog(hwnd, owner, kClientWidth, kClientHeight);
    SetFocus(state.focus);
    // A false return from RunModal gives Cancel, whatever answer was stored.
    if (!RunModal(hwnd, owner, state.done)) return kReplaceCancel;
    return state.answer;
}
