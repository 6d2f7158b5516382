/*
 * A five-entry image cache searched linearly by case-insensitive path. Eviction takes the front of
 * the vector, which holds the earliest inserted path, not the least recently used one.
 */
#include "main-program/viewer/image_cache.h"

#include <algorithm>

#include "common/path_text.h"

void ImageCache::Store(const std::wstring& path, LoadedImagePtr image) {
    if (!image) return;
    for (Entry& e : entries_) {
        if (EqualsNoCase(e.path, path)) {
            e.image = std::move(image);
            return;
        }
    }
    entries_.push_back({path, std::move(image)});
    // Adding a sixth distinct path makes the size 6, and the front entry is erased.
    if (entries_.size() > kCapacity) entries_.erase(entries_.begin());
}

LoadedImagePtr ImageCache::Find(const std::wstring& path) const {
    for (const Entry& e : entries_) {
        if (EqualsNoCase(e.path, path)) return e.image;
    }
    return nullptr;
}

void ImageCache::Remove(const std::wstring& path) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) { return EqualsNoCase(e.path, path); }),
                   entries_.end());
}
