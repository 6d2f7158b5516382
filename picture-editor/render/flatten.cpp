/*
 * Merges the document's objects into its pixels by drawing everything into the offscreen target at
 * the image's size and swapping the read-back image in. The offscreen mutex is held from taking
 * the context through the read-back, so no other drawing can change the shared target or the
 * renderer's context in between. Every early return leaves the document untouched.
 */
#include "picture-editor/render/flatten.h"

#include <cwchar>
#include <iterator>
#include <mutex>

#include "common/offscreen_device.h"

namespace Editor {

const wchar_t kEffectFailedMessage[] = L"Не удалось наложить размытие или мозаику. Файл не изменён.";

std::wstring TooLargeMessage(unsigned width, unsigned height, unsigned limit) {
    wchar_t text[512];
    std::swprintf(text, std::size(text),
                  L"Кадр %u × %u слишком велик, чтобы вклеить в него объекты: видеокарта принимает не больше %u "
                  L"точек по стороне.\n\nУменьшите изображение (Ctrl+R) или обрежьте его — после этого надписи, "
                  L"стрелки и размытия сохранятся.",
                  width, height, limit);
    return text;
}

FlattenOutcome FlattenObjects(Document& document, DocumentRenderer& renderer) {
    FlattenOutcome outcome;
    if (document.objects.empty()) {
        outcome.result = FlattenResult::kNothingToDo;
        return outcome;
    }
    // Returns kFailed with an empty message, so the caller shows nothing.
    if (!document.image || document.width == 0 || document.height == 0) return outcome;

    std::lock_guard lock(OffscreenMutex());
    ID2D1DeviceContext* context = EnsureOffscreenContext();
    if (!context) return outcome;
    renderer.SetContext(context);
    const UINT32 limit = renderer.MaxBitmapSize();
    // A limit of 0 means the device's size is unknown, and flattening goes ahead. The check comes
    // before BeginOffscreen, so an oversized image never starts a drawing.
    if (limit != 0 && (limit < document.width || limit < document.height)) {
        outcome.result = FlattenResult::kTooLarge;
        outcome.message = TooLargeMessage(document.width, document.height, limit);
        return outcome;
    }
    if (!BeginOffscreen(document.width, document.height)) return outcome;
    // Starts from transparent pixels, so nothing left in the target from earlier drawing shows
    // through.
    context->Clear(D2D1::ColorF(0, 0, 0, 0));
    const bool drawn = renderer.Draw(document, -1, nullptr, nullptr);
    // EndOffscreen runs even when Draw failed, so the drawing is always ended before returning.
    const bool ended = EndOffscreen();
    if (!drawn) {
        outcome.message = kEffectFailedMessage;
        return outcome;
    }
    ImagePtr flat;
    if (!ended || !ReadOffscreen(flat)) return outcome;
    // Push comes before the image and objects change, so the whole merge is one undo step.
    document.Push();
    document.ReplaceImage(flat);
    document.objects.clear();
    renderer.MarkImageStale();
    outcome.result = FlattenResult::kDone;
    return outcome;
}

}  // namespace Editor
