#pragma once
// The on-disk thumbnail cache: per tile size one data file (JPEGs appended back to back, never
// rewritten) and one index file (40-byte little-endian records, appended; see thumb_record.h).
// Revisiting a folder then reads a few kilobytes per row instead of decoding the source pictures
// again.
#include "common/loaded_image.h"
#include "main-program/browser/thumb_record.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Tags mixed into a file's modified time so that records of another producer version, or of a
// video's shell thumbnail, never answer for a picture.
inline constexpr uint64_t kThumbPictureTag = 0x414C50484132ull;
inline constexpr uint64_t kThumbVideoTag = 0x564944454F02ull;

// Above this the data file is discarded at opening, and stores stop during a run.
inline constexpr uint64_t kThumbDataLimit = 0x20000000ull;   // 512 MiB
// Index files larger than this are not read (they are still appended to).
inline constexpr uint64_t kThumbIndexReadLimit = 0x10000000ull;  // 256 MiB
// Hash of the full path, letter case ignored: the same file under another spelling of its path
// shares one key.
uint64_t ThumbKey(std::wstring_view path);
// The stamp of a row: modified time (FILETIME as 64 bits) with the picture tag, plus the video tag
// for rows that are videos and not pictures.
uint64_t ThumbStamp(uint64_t modified, bool isVideoNotPicture);

// The cache's usual place: local application data + "\ZAV Glimra\thumbs" (created when missing);
// empty when the known folder cannot be obtained.
std::wstring DefaultThumbCacheFolder();

class ThumbCache {
public:
    // The cache lives in the usual place, looked up at each opening.
    ThumbCache() = default;
    // The cache lives in `folder` (created when missing); an empty folder keeps the cache closed.
    explicit ThumbCache(std::wstring folder);
    ThumbCache(const ThumbCache&) = delete;
    ThumbCache& operator=(const ThumbCache&) = delete;

    // Opens the two files of tile size `size`; nothing happens when already open for that size.
    bool Open(int size);
    // The newest usable record of the path with this stamp and file size, decoded to 32bpp PBGRA.
    bool Lookup(const std::wstring& path, uint64_t stamp, uint64_t fileSize, LoadedImage& out);
    // Appends the picture (composited over white, JPEG) and its record. False when nothing was stored.
    bool Store(const std::wstring& path, uint64_t stamp, uint64_t fileSize, const LoadedImage& picture);
    // Forgets every record and deletes both files; the cache stays open.
    void Clear();

    bool IsOpen() const;
    int TileSize() const;
    std::wstring IndexPath() const;
    std::wstring DataPath() const;
    size_t RecordCount() const;
    uint64_t DataSize() const;

    // Which data file the index describes: another running program may delete and rebuild the
    // two files at any time, and offsets into the old data file mean nothing in the new one.
    struct FileIdentity {
        bool exists = false;
        uint32_t volume = 0;
        uint64_t fileIndex = 0;
        uint64_t size = 0;
        // Volume and file number only: some runtimes report the change time as creation time,
        // and a number freed by a deletion may come back at once, so the size is compared too.
        bool SameFile(const FileIdentity& other) const {
            return exists == other.exists && volume == other.volume && fileIndex == other.fileIndex;
        }
    };

private:
    bool FindRecord(uint64_t key, uint64_t stamp, uint64_t fileSize, ThumbRecord& found) const;
    void ForgetAllLocked();
    // Reads the index file again and keeps only records inside the data file as it is now.
    void ReloadLocked();
    // Reloads when the data file on disk is no longer the one (or the size) the index was made for.
    void RevalidateLocked();

    const bool fixedFolder_ = false;
    const std::wstring givenFolder_;

    mutable std::mutex mutex_;
    std::wstring folder_;
    std::wstring indexPath_;
    std::wstring dataPath_;
    int tileSize_ = 0;
    std::vector<ThumbRecord> index_;  // sorted by key
    uint64_t dataSize_ = 0;
    FileIdentity dataFile_;  // the data file the index and dataSize_ describe
    bool indexHasStale_ = false;  // the index file holds records past the data file's end
    bool open_ = false;
};
