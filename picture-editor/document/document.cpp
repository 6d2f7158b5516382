/*
 * Keeps the open picture, its annotations and two snapshot stacks. Push records the current state
 * before a change. Undo and Redo each move the current state onto one stack and restore the top of
 * the other. TrimUndo drops the oldest undo entries past the step and byte limits. Snapshots share
 * images through reference-counted pointers, so HistoryBytes counts each distinct bitmap once and
 * leaves out the bitmap now shown. ReadSize follows every image swap so width and height match the
 * image.
 */
#include "picture-editor/document/document.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace Editor {

namespace {

// Width x height x 4 in 64 bits, e.g. 1000 x 500 gives 2,000,000; 0 for a null bitmap or a failed
// size query.
uint64_t PixelBytes(IWICBitmap* bitmap) {
    UINT w = 0, h = 0;
    if (!bitmap || FAILED(bitmap->GetSize(&w, &h))) return 0;
    return uint64_t{w} * h * 4;
}

// Estimate of one snapshot's object copies: the Object records plus each stroke's points and the
// characters of text and font name, by size rather than capacity.
uint64_t ObjectBytes(const std::vector<Object>& objects) {
    uint64_t bytes = objects.size() * sizeof(Object);
    for (const Object& o : objects) {
        bytes += o.points.size() * sizeof(PointF);
        bytes += (o.text.size() + o.fontFace.size()) * sizeof(wchar_t);
    }
    return bytes;
}

}  // namespace

void Document::ReadSize() {
    UINT w = 0, h = 0;
    // A null image or failed query gives 0 x 0, so the size never keeps a value from an earlier
    // image.
    if (!image || FAILED(image->GetSize(&w, &h))) w = h = 0;
    width = w;
    height = h;
}

void Document::Open(ImagePtr picture, const std::wstring& picturePath) {
    image = std::move(picture);
    ReadSize();
    objects.clear();
    // History of the previous picture must not carry over to the new one.
    undo_.clear();
    redo_.clear();
    path = picturePath;
    dirty = false;
}

void Document::ReplaceImage(ImagePtr picture) {
    image = std::move(picture);
    ReadSize();
    TrimUndo();  // the previous picture now counts as history
}

uint64_t Document::HistoryBytes() const {
    std::unordered_set<IWICBitmap*> seen;
    // Seeding the set with the current bitmap means snapshots sharing it add no pixel bytes.
    seen.insert(image.Get());  // the current image is not the history's cost
    uint64_t bytes = 0;
    for (const auto* stack : {&undo_, &redo_}) {
        for (const Snapshot& s : *stack) {
            // insert reports true only on a bitmap's first appearance, so pixels shared by several
            // snapshots count once; object bytes count for every snapshot.
            if (seen.insert(s.image.Get()).second) bytes += PixelBytes(s.image.Get());
            bytes += s.objectBytes;
        }
    }
    return bytes;
}

void Document::TrimUndo() {
    // Entries past the step limit go regardless of memory, e.g. 41 entries give drop 1.
    size_t drop = undo_.size() > kMaxUndoSteps ? undo_.size() - kMaxUndoSteps : 0;
    uint64_t bytes = HistoryBytes();
    if (bytes > maxUndoBytes) {
        // Count what each oldest entry frees: its objects always, its pixels when no younger
        // entry and not the current image shares them.
        std::unordered_map<IWICBitmap*, size_t> uses;
        for (const Snapshot& s : undo_) ++uses[s.image.Get()];
        for (const Snapshot& s : redo_) ++uses[s.image.Get()];
        // The step-limit drops are subtracted first, so the byte loop starts from what is left.
        for (size_t i = 0; i < drop; ++i) {
            IWICBitmap* bitmap = undo_[i].image.Get();
            bytes -= undo_[i].objectBytes;
            if (--uses[bitmap] == 0 && bitmap != image.Get()) bytes -= PixelBytes(bitmap);
        }
        // Drops the oldest entries until under the limit, possibly emptying the undo stack; redo
        // entries are never dropped.
        while (drop < undo_.size() && bytes > maxUndoBytes) {
            IWICBitmap* bitmap = undo_[drop].image.Get();
            bytes -= undo_[drop].objectBytes;
            if (--uses[bitmap] == 0 && bitmap != image.Get()) bytes -= PixelBytes(bitmap);
            ++drop;
        }
    }
    undo_.erase(undo_.begin(), undo_.begin() + static_cast<ptrdiff_t>(drop));
}

// Copies the objects but only shares the image pointer.
Snapshot Document::Take() const { return {image, objects, ObjectBytes(objects)}; }

void Document::Push() {
    undo_.push_back(Take());
    // After a new change the redo states no longer follow from the current one.
    redo_.clear();
    TrimUndo();
    dirty = true;
}

bool Document::Undo() {
    if (undo_.empty()) return false;
    // The current state goes to redo first, so Redo can return to it.
    redo_.push_back(Take());
    Snapshot& top = undo_.back();
    image = std::move(top.image);
    objects = std::move(top.objects);
    undo_.pop_back();
    ReadSize();
    dirty = true;
    return true;
}

bool Document::Redo() {
    if (redo_.empty()) return false;
    undo_.push_back(Take());
    Snapshot& top = redo_.back();
    image = std::move(top.image);
    objects = std::move(top.objects);
    redo_.pop_back();
    ReadSize();
    dirty = true;
    return true;
}

}  // namespace Editor
