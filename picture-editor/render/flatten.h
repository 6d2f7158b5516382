#pragma once
// Merging the drawing objects into the picture's pixels: the document is drawn (image and every
// object, no selection, no overlay) into the offscreen target at the image's size, read back and
// swapped in as one undo step. Save, print, copy and the size-changing operations call it first.
#include <string>

#include "picture-editor/document/document.h"
#include "picture-editor/render/document_renderer.h"

namespace Editor {

enum class FlattenResult {
    kDone,         // objects merged: one undo step, image replaced, objects cleared
    kNothingToDo,  // no objects: nothing changed
    kTooLarge,     // the image exceeds the device's maximum bitmap size: message says so
    kFailed,       // no image, no device, or a blur/mosaic could not be drawn: document unchanged
};

struct FlattenOutcome {
    FlattenResult result = FlattenResult::kFailed;
    // The warning to show (empty when there is nothing to tell the user).
    std::wstring message;
    // Done or nothing to do: the caller may go on.
    bool ok() const { return result == FlattenResult::kDone || result == FlattenResult::kNothingToDo; }
};

// "Кадр %u × %u слишком велик, …" with the image's size and the limit.
std::wstring TooLargeMessage(unsigned width, unsigned height, unsigned limit);
// The message when a blur or mosaic could not be drawn.
extern const wchar_t kEffectFailedMessage[];

// Draws the document through the renderer (whose context becomes the offscreen device's) under
// the device mutex. On success the selection the caller keeps must be cleared; the renderer's
// image is marked stale.
FlattenOutcome FlattenObjects(Document& document, DocumentRenderer& renderer);

}  // namespace Editor
