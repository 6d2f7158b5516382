#include "main-program/browser/thumb_cache.h"

#include "common/file_checks.h"
#include "common/file_read.h"
#include "common/handles.h"
#include "common/path_text.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "common/image_decoder.h"
#include "common/jpeg_header.h"
#include "common/over_white.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr uint64_t kKeySeed = 0x14650FB0739D0383ull;
constexpr uint64_t kKeyPrime = 0x100000001B3ull;

bool FileSizeOf(HANDLE file, uint64_t& size) {
    LARGE_INTEGER li{};
    if (!GetFileSizeEx(file, &li) || li.QuadPart < 0) return false;
    size = static_cast<uint64_t>(li.QuadPart);
    return true;
}

// Size of a file by name; false when it does not exist or cannot be asked.
bool FileSizeByName(const std::wstring& path, uint64_t& size) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

// Every handle on the cache files lets the others delete them: a Clear here, or in another running
// copy of the program, must be able to remove a file that a worker is reading at that moment.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

ThumbCache::FileIdentity IdentityOfHandle(HANDLE file) {
    ThumbCache::FileIdentity id;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) return id;
    id.exists = true;
    id.volume = info.dwVolumeSerialNumber;
    id.fileIndex = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return id;
}

// The file's identity, or "missing" (size 0) when it cannot be opened.
ThumbCache::FileIdentity IdentityOfPath(const std::wstring& path) {
    ScopedHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return {};
    return IdentityOfHandle(file.get());
}

// Deletes a cache file so that its name is free at once. A file that a reader still holds is
// only marked for deletion on some systems and keeps its name (and its bytes) until the reader
// closes it: it is renamed out of the way first. When something holds it open without delete
// sharing it cannot be renamed or deleted, and is emptied instead.
void DeleteOrEmpty(const std::wstring& path) {
    if (!PathExists(path)) return;
    static std::atomic<unsigned> serial{0};
    wchar_t suffix[64];
    swprintf(suffix, 64, L".gone-%lu-%u", GetCurrentProcessId(), serial.fetch_add(1));
    const std::wstring aside = path + suffix;
    if (MoveFileExW(path.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(aside.c_str());
        return;
    }
    if (DeleteFileW(path.c_str()) && !PathExists(path)) return;
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, TRUNCATE_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The picture's pixels as 32bpp premultiplied BGRA, converting when the bitmap is in another format.
bool ReadPremultiplied(const LoadedImage& picture, UINT& width, UINT& height, std::vector<uint8_t>& pixels) {
    if (!picture.bitmap) return false;
    IWICImagingFactory* factory = GetWicFactory();
    if (!factory) return false;
    if (FAILED(picture.bitmap->GetSize(&width, &height)) || width == 0 || height == 0) return false;
    ComPtr<IWICBitmapSource> source;
    if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppPBGRA, picture.bitmap.Get(), &source))) return false;
    pixels.assign(static_cast<size_t>(width) * height * 4, 0);
    return SUCCEEDED(source->CopyPixels(nullptr, width * 4, static_cast<UINT>(pixels.size()), pixels.data()));
}

// JPEG of the picture laid on white (JPEG has no alpha; transparent parts must not turn black).
bool EncodeJpegOverWhite(const LoadedImage& picture, std::vector<uint8_t>& bytes, UINT& width, UINT& height) {
    std::vector<uint8_t> pbgra;
    if (!ReadPremultiplied(picture, width, height, pbgra)) return false;
    std::vector<uint8_t> bgr;
    if (!PremultipliedOverWhite(pbgra.data(), pbgra.size(), width, height, static_cast<size_t>(width) * 4, bgr)) {
        return false;
    }
    const UINT stride = static_cast<UINT>(OverWhiteStride(width));

    IWICImagingFactory* factory = GetWicFactory();
    ComPtr<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return false;
    ComPtr<IWICBitmapEncoder> encoder;
    if (FAILED(factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, &encoder)) ||
        FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache))) {
        return false;
    }
    ComPtr<IWICBitmapFrameEncode> frame;
    ComPtr<IPropertyBag2> options;
    if (FAILED(encoder->CreateNewFrame(&frame, &options))) return false;
    if (options) {
        PROPBAG2 option{};
        option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_R4;
        value.fltVal = 0.85f;
        options->Write(1, &option, &value);  // an encoder without the option keeps its default
    }
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    if (FAILED(frame->Initialize(options.Get())) || FAILED(frame->SetSize(width, height)) ||
        FAILED(frame->SetPixelFormat(&format)) || format != GUID_WICPixelFormat24bppBGR ||
        FAILED(frame->WritePixels(height, stride, static_cast<UINT>(bgr.size()), bgr.data())) ||
        FAILED(frame->Commit()) || FAILED(encoder->Commit())) {
        return false;
    }
    STATSTG stat{};
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || stat.cbSize.QuadPart == 0 ||
        stat.cbSize.QuadPart > kThumbMaxJpegLength) {
        return false;
    }
    bytes.resize(static_cast<size_t>(stat.cbSize.QuadPart));
    const LARGE_INTEGER start{};
    if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) return false;
    ULONG got = 0;
    return SUCCEEDED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got)) && got == bytes.size();
}

// Decodes stored bytes (first frame) into an in-memory 32bpp PBGRA bitmap.
bool DecodeStored(std::vector<uint8_t>& bytes, LoadedImage& out) {
    IWICImagingFactory* factory = GetWicFactory();
    if (!factory) return false;
    ComPtr<IWICStream> stream;
    if (FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromMemory(bytes.data(), static_cast<DWORD>(bytes.size())))) {
        return false;
    }
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder)) ||
        FAILED(decoder->GetFrame(0, &frame))) {
        return false;
    }
    ComPtr<IWICBitmapSource> converted;
    ComPtr<IWICBitmap> bitmap;
    // Cache-on-load copies the pixels now, while the bytes are still alive.
    if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppPBGRA, frame.Get(), &converted)) ||
        FAILED(factory->CreateBitmapFromSource(converted.Get(), WICBitmapCacheOnLoad, &bitmap))) {
        return false;
    }
    UINT w = 0, h = 0;
    if (FAILED(bitmap->GetSize(&w, &h)) || w == 0 || h == 0) return false;
    out = LoadedImage{};
    out.bitmap = bitmap;
    out.width = out.bitmapWidth = w;
    out.height = out.bitmapHeight = h;
    out.bitsPerPixel = 24;
    out.format = L"jpeg";
    return true;
}

bool KeyLess(const ThumbRecord& a, const ThumbRecord& b) { return a.key < b.key; }

}  // namespace

uint64_t ThumbKey(std::wstring_view path) {
    // The system's per-character mapping, one UTF-16 unit for one: Cyrillic, Greek and every
    // other cased letter fold like ASCII, and the length never changes.
    const std::wstring lower = LowerCaseUnits(path);
    uint64_t h = kKeySeed;
    for (wchar_t c : lower) {
        h ^= static_cast<uint16_t>(c);
        h *= kKeyPrime;
    }
    return h;
}

uint64_t ThumbStamp(uint64_t modified, bool isVideoNotPicture) {
    uint64_t stamp = modified ^ kThumbPictureTag;
    if (isVideoNotPicture) stamp ^= kThumbVideoTag;
    return stamp;
}

std::wstring DefaultThumbCacheFolder() {
    ScopedCoTaskMem<wchar_t> known;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, known.put())) || !known) return {};
    std::wstring folder = known.get();
    if (folder.empty()) return {};
    folder += L"\\ZAV Glimra";
    CreateDirectoryW(folder.c_str(), nullptr);  // an existing folder is fine
    folder += L"\\thumbs";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

ThumbCache::ThumbCache(std::wstring folder) : fixedFolder_(true), givenFolder_(std::move(folder)) {}

bool ThumbCache::Open(int size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (open_ && size == tileSize_) return true;
    index_.clear();
    open_ = false;
    dataSize_ = 0;
    tileSize_ = size;
    if (size <= 0 || size > 0xFFFF) return false;  // records hold 16-bit sizes

    if (fixedFolder_) {
        folder_ = givenFolder_;
        if (!folder_.empty()) CreateDirectoryW(folder_.c_str(), nullptr);
    } else {
        folder_ = DefaultThumbCacheFolder();
    }
    if (folder_.empty()) return false;  // tried again at the next opening
    wchar_t suffix[32];
    swprintf(suffix, 32, L"\\t%d", size);
    indexPath_ = folder_ + suffix + L".idx";
    dataPath_ = folder_ + suffix + L".dat";

    uint64_t dataSize = 0;
    if (FileSizeByName(dataPath_, dataSize) && dataSize > kThumbDataLimit) {
        DeleteOrEmpty(dataPath_);
        DeleteOrEmpty(indexPath_);
        dataFile_ = IdentityOfPath(dataPath_);
        dataSize_ = dataFile_.size;
        indexHasStale_ = false;
    } else {
        ReloadLocked();
    }
    open_ = true;
    return true;
}

void ThumbCache::ReloadLocked() {
    index_.clear();
    indexHasStale_ = false;
    dataFile_ = IdentityOfPath(dataPath_);
    dataSize_ = dataFile_.size;
    ScopedHandle file(CreateFileW(indexPath_.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    uint64_t indexSize = 0;
    if (!file || !FileSizeOf(file.get(), indexSize) || indexSize < 1 || indexSize > kThumbIndexReadLimit) {
        return;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(indexSize));
    if (!ReadExactly(file.get(), bytes.data(), bytes.size()) || bytes.size() < kThumbRecordSize) return;
    indexHasStale_ = ParseThumbIndex(bytes, dataSize_, tileSize_, index_);
    std::stable_sort(index_.begin(), index_.end(), KeyLess);
}

void ThumbCache::RevalidateLocked() {
    const FileIdentity now = IdentityOfPath(dataPath_);
    if (!now.SameFile(dataFile_) || now.size != dataSize_) ReloadLocked();
}

bool ThumbCache::FindRecord(uint64_t key, uint64_t stamp, uint64_t fileSize, ThumbRecord& found) const {
    ThumbRecord probe;
    probe.key = key;
    bool any = false;
    for (auto it = std::lower_bound(index_.begin(), index_.end(), probe, KeyLess);
         it != index_.end() && it->key == key; ++it) {
        if (it->stamp != stamp || it->fileSize != fileSize || !ThumbRecordUsable(*it, dataSize_, tileSize_)) continue;
        found = *it;
        any = true;
    }
    return any;
}

bool ThumbCache::Lookup(const std::wstring& path, uint64_t stamp, uint64_t fileSize, LoadedImage& out) {
    ThumbRecord record;
    std::wstring dataPath;
    FileIdentity expected;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!open_) return false;
        RevalidateLocked();
        if (!FindRecord(ThumbKey(path), stamp, fileSize, record)) return false;
        dataPath = dataPath_;
        expected = dataFile_;
    }
    // The reading and decoding happen outside the lock so that workers do not queue behind each other.
    std::vector<uint8_t> bytes(record.length);
    {
        ScopedHandle file(CreateFileW(dataPath.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        const FileIdentity actual = IdentityOfHandle(file.get());
        // Replaced since the index was checked: the offsets are not for this file.
        if (!actual.SameFile(expected)) return false;
        if (record.offset > actual.size || record.length > actual.size - record.offset) return false;
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>(record.offset);
        if (!SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN)) return false;
        if (!ReadExactly(file.get(), bytes.data(), bytes.size())) return false;
    }  // closed before decoding, so that a Clear meanwhile deletes the file at once
    // The bytes must be the stored tile the record describes, by their own header, before any
    // decoder sees them: a few bytes can declare a frame of 30000 x 30000.
    Jpeg::FrameHeader frame;
    if (!Jpeg::ReadFrameHeader(bytes, frame) || frame.width != record.width || frame.height != record.height) {
        return false;
    }
    LoadedImage decoded;
    if (!DecodeStored(bytes, decoded)) return false;
    if (decoded.bitmapWidth != record.width || decoded.bitmapHeight != record.height) return false;
    out = std::move(decoded);
    return true;
}

void ThumbCache::ForgetAllLocked() {
    index_.clear();
    DeleteOrEmpty(dataPath_);
    DeleteOrEmpty(indexPath_);
    // What is on disk now, not what was hoped for: a file that could be neither deleted nor
    // emptied keeps its bytes, and new JPEGs then go behind them.
    dataFile_ = IdentityOfPath(dataPath_);
    dataSize_ = dataFile_.size;
    indexHasStale_ = IdentityOfPath(indexPath_).size != 0;
}

bool ThumbCache::Store(const std::wstring& path, uint64_t stamp, uint64_t fileSize, const LoadedImage& picture) {
    int tileSize = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!open_) return false;
        tileSize = tileSize_;
    }
    UINT width = 0, height = 0;
    std::vector<uint8_t> jpeg;
    if (!picture.bitmap || FAILED(picture.bitmap->GetSize(&width, &height)) || width == 0 || height == 0 ||
        width > static_cast<UINT>(tileSize) || height > static_cast<UINT>(tileSize)) {
        return false;  // a record for it would never be used
    }
    if (!EncodeJpegOverWhite(picture, jpeg, width, height)) return false;

    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_ || tileSize_ != tileSize) return false;
    RevalidateLocked();
    if (dataSize_ > kThumbDataLimit) return false;

    ThumbRecord record;
    record.key = ThumbKey(path);
    record.stamp = stamp;
    record.fileSize = fileSize;
    record.length = static_cast<uint32_t>(jpeg.size());
    record.width = static_cast<uint16_t>(width);
    record.height = static_cast<uint16_t>(height);
    {
        ScopedHandle data(CreateFileW(dataPath_.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                      nullptr));
        if (!data) return false;
        FileIdentity before = IdentityOfHandle(data.get());
        if (!before.exists) return false;
        if (!before.SameFile(dataFile_) || before.size != dataSize_) {
            // Created just now, or changed by someone else since the check: the index is read
            // again for the file as it is, so that no record points into bytes that are gone.
            ReloadLocked();
            dataFile_ = before;
            dataSize_ = before.size;
        }
        const uint64_t offset = before.size;
        if (!WriteExactly(data.get(), jpeg.data(), jpeg.size())) {
            dataFile_ = IdentityOfHandle(data.get());
            dataSize_ = dataFile_.size;
            return false;
        }
        record.offset = offset;
        dataFile_ = IdentityOfHandle(data.get());
        dataSize_ = offset + record.length;
        dataFile_.size = dataSize_;
    }
    {
        // Opened for writing rather than appending so that a torn last record (a crash mid-write)
        // can be cut off first; appending behind it would shift every later record.
        ScopedHandle idx(CreateFileW(indexPath_.c_str(), GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                     nullptr));
        uint64_t indexSize = 0;
        if (idx && FileSizeOf(idx.get(), indexSize)) {
            bool ready = true;
            LARGE_INTEGER end{};
            if (indexHasStale_) {
                // Records into a data file that is gone are dropped from the file for good; the
                // records kept (equal keys still in file order) are written back first.
                end.QuadPart = 0;
                ready = SetFilePointerEx(idx.get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(idx.get());
                for (size_t i = 0; ready && i < index_.size(); ++i) {
                    uint8_t kept[kThumbRecordSize];
                    EncodeThumbRecord(index_[i], kept);
                    ready = WriteExactly(idx.get(), kept, sizeof kept);
                }
                if (ready) indexHasStale_ = false;
            } else {
                end.QuadPart = static_cast<LONGLONG>(indexSize - indexSize % kThumbRecordSize);
                ready = SetFilePointerEx(idx.get(), end, nullptr, FILE_BEGIN) != FALSE;
                if (ready && indexSize % kThumbRecordSize != 0) ready = SetEndOfFile(idx.get()) != FALSE;
            }
            uint8_t bytes[kThumbRecordSize];
            EncodeThumbRecord(record, bytes);
            if (ready) WriteExactly(idx.get(), bytes, sizeof bytes);  // a failed write still keeps it for this run
        }
    }
    // Behind the records of equal key, as in the file, so that the newest stays the last one
    // Lookup sees both now and after the next opening.
    index_.insert(std::upper_bound(index_.begin(), index_.end(), record, KeyLess), record);
    return true;
}

void ThumbCache::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (dataPath_.empty()) {
        index_.clear();
        dataSize_ = 0;
        dataFile_ = {};
        return;
    }
    ForgetAllLocked();
}

bool ThumbCache::IsOpen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_;
}

int ThumbCache::TileSize() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tileSize_;
}

std::wstring ThumbCache::IndexPath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return indexPath_;
}

std::wstring ThumbCache::DataPath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dataPath_;
}

size_t ThumbCache::RecordCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return index_.size();
}

uint64_t ThumbCache::DataSize() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dataSize_;
}
