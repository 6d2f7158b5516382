#pragma once
// The viewer's few most recent decode results, keyed by path (case-insensitive), oldest first.
#include "common/loaded_image.h"

#include <string>
#include <vector>

class ImageCache {
public:
    static constexpr size_t kCapacity = 5;

    struct Entry {
        std::wstring path;
        LoadedImagePtr image;
    };

    // A hit replaces the image in place (it does not move the entry); a new path is appended and
    // the oldest entry goes when the cache overflows. Null images are not stored.
    void Store(const std::wstring& path, LoadedImagePtr image);
    // Null when absent.
    LoadedImagePtr Find(const std::wstring& path) const;
    void Remove(const std::wstring& path);
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};
