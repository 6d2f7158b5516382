#pragma once
// The open picture with its annotations and undo history. The image is an immutable 32bpp
// premultiplied BGRA WIC bitmap: every change makes a new one and swaps the pointer, so the
// history shares pixels instead of copying them.
#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "picture-editor/document/editor_object.h"

namespace Editor {

using ImagePtr = Microsoft::WRL::ComPtr<IWICBitmap>;

struct Snapshot {
    ImagePtr image;
    std::vector<Object> objects;
    uint64_t objectBytes = 0;  // memory of the object copies, counted once when taken
};

class Document {
public:
    static constexpr size_t kMaxUndoSteps = 40;
    // The history's own memory may not exceed this: the pixels of every distinct image it holds
    // other than the current one, plus the memory of its object copies.
    static constexpr uint64_t kMaxUndoBytes = 512ull * 1024 * 1024;

    ImagePtr image;  // null when no picture is open
    uint32_t width = 0, height = 0;
    std::vector<Object> objects;
    std::wstring path;  // empty for a picture never saved
    bool dirty = false;

    // A freshly opened picture: image, size and path set, objects and history cleared, not dirty.
    void Open(ImagePtr picture, const std::wstring& picturePath);
    // Replaces the image (after a push) and re-reads the size; the previous image now belongs to
    // the history, which is trimmed to the byte limit.
    void ReplaceImage(ImagePtr picture);
    // Before every change: the current state goes onto the undo stack (the oldest dropped beyond
    // the step and byte limits), redo is cleared, the document becomes dirty.
    void Push();
    // False when there is nothing to undo (redo). Both mark the document dirty.
    bool Undo();
    bool Redo();
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    size_t UndoCount() const { return undo_.size(); }
    size_t RedoCount() const { return redo_.size(); }
    // Bytes the history holds now, counted as for kMaxUndoBytes.
    uint64_t HistoryBytes() const;
    // The byte limit applied by Push; kMaxUndoBytes unless lowered (tests use small pictures).
    uint64_t maxUndoBytes = kMaxUndoBytes;

private:
    void ReadSize();
    void TrimUndo();
    Snapshot Take() const;

    std::vector<Snapshot> undo_;  // oldest first
    std::vector<Snapshot> redo_;
};

}  // namespace Editor
