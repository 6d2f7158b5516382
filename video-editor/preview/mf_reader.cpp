/*
 * Decodes single frames with the Media Foundation source reader, converted to RGB32. Open selects
 * only the first video stream, refuses streams that report a rotation, records the frame geometry
 * in layout_ through RefreshGeometry and settles on a frame rate. Any read that reports a media
 * type change calls RefreshGeometry again. ReadFrame decides between seeking and reading forward
 * from the last decoded stamp, keeps the first sample within half a frame of the target, and hands
 * it to CopyRgb32Buffer. That function copies the visible area out through whichever buffer
 * interface is available, checking bounds against the buffer's stated size.
 */
#include "video-editor/preview/mf_reader.h"

#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using Microsoft::WRL::ComPtr;

namespace {

// The rotation a video stream asks to be shown with (MF_MT_VIDEO_ROTATION).
const GUID kVideoRotation = {0xc380465d, 0x2271, 0x428c, {0x9b, 0x83, 0xec, 0xea, 0x3b, 0x4a, 0x85, 0xc1}};

constexpr DWORD kVideoStream = DWORD(MF_SOURCE_READER_FIRST_VIDEO_STREAM);
// Media Foundation times are in 100 ns ticks.
constexpr LONGLONG kTicksPerSecond = 10000000;
// Bounds forward reading per request: at 30 fps, 3000 samples cover 100 s.
constexpr int kMaxSamplesPerRead = 3000;

// 0 when the attribute is missing or either part is zero; 30000/1001 gives 29.97.
double RateOf(IMFMediaType* type) {
    UINT32 num = 0, den = 0;
    if (type && SUCCEEDED(MFGetAttributeRatio(type, MF_MT_FRAME_RATE, &num, &den)) && num && den)
        return double(num) / double(den);
    return 0;
}

}  // namespace

bool MfReader::Open(const std::wstring& path, VideoInfo& info) {
    // Dropped first, so a failed Open leaves ReadFrame returning false.
    reader_.Reset();
    ComPtr<IMFAttributes> attributes;
    if (FAILED(MFCreateAttributes(&attributes, 1))) return false;
    // Video processing lets the source reader convert the decoder's output to RGB32.
    attributes->SetUINT32(MF_SOURCE_READER_ENABLE_VIDEO_PROCESSING, 1);
    ComPtr<IMFSourceReader> reader;
    if (FAILED(MFCreateSourceReaderFromURL(path.c_str(), attributes.Get(), &reader))) return false;
    // Only selecting the video stream must succeed; other streams are deselected so reads never
    // hold their samples.
    reader->SetStreamSelection(DWORD(MF_SOURCE_READER_ALL_STREAMS), FALSE);
    if (FAILED(reader->SetStreamSelection(kVideoStream, TRUE))) return false;

    ComPtr<IMFMediaType> native;
    if (FAILED(reader->GetNativeMediaType(kVideoStream, 0, &native))) return false;
    rotation_ = MFGetAttributeUINT32(native.Get(), kVideoRotation, 0);
    // A turned picture goes through ffmpeg, which applies the turn.
    if (rotation_ != 0) return false;

    ComPtr<IMFMediaType> wanted;
    if (FAILED(MFCreateMediaType(&wanted))) return false;
    wanted->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    wanted->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB32);
    if (FAILED(reader->SetCurrentMediaType(kVideoStream, nullptr, wanted.Get()))) return false;
    // Set before RefreshGeometry, which reads through reader_.
    reader_ = reader;
    if (!RefreshGeometry()) {
        reader_.Reset();
        return false;
    }

    ComPtr<IMFMediaType> current;
    // After conversion the current type may carry no rate; the native type's rate is the fallback.
    reader_->GetCurrentMediaType(kVideoStream, &current);
    double fps = RateOf(current.Get());
    if (fps <= 0) fps = RateOf(native.Get());

    PROPVARIANT duration;
    PropVariantInit(&duration);
    // The duration comes as VT_UI8 ticks, e.g. 620000000 is 62 s; otherwise info.duration is left
    // as it was.
    if (SUCCEEDED(reader_->GetPresentationAttribute(DWORD(MF_SOURCE_READER_MEDIASOURCE), MF_PD_DURATION,
                                                    &duration)) &&
        duration.vt == VT_UI8)
        info.duration = double(duration.uhVal.QuadPart) / kTicksPerSecond;
    PropVariantClear(&duration);

    // The rate as the samples show it: the container's may be missing or wrong.
    int withData = 0;
    LONGLONG first = 0, last = 0;
    // Stamps from the first 12 samples, e.g. 12 samples from 0 to 4400000 give 11 * 10000000 /
    // 4400000 = 25 fps.
    for (int i = 0; i < 12; ++i) {
        DWORD flags = 0;
        LONGLONG stamp = 0;
        ComPtr<IMFSample> sample;
        if (FAILED(reader_->ReadSample(kVideoStream, 0, nullptr, &flags, &stamp, &sample))) break;
        if (flags & MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED) RefreshGeometry();
        if (flags & MF_SOURCE_READERF_ENDOFSTREAM) break;
        if (!sample) continue;
        if (withData == 0) first = stamp;
        last = stamp;
        ++withData;
    }
    if (withData > 2 && last > first) {
        const double estimate = double(withData - 1) * kTicksPerSecond / double(last - first);
        // A stated 30 against an estimate of 25 differs by 5, more than 2.5, so the estimate wins.
        if (fps <= 0 || std::fabs(fps - estimate) > 0.1 * estimate) fps = estimate;
    }
    if (fps > 0) info.fps = fps;
    // The reading loop moved the position past the start; clearing lastValid_ makes the first
    // ReadFrame seek.
    fps_ = info.fps > 0 ? info.fps : 25;
    lastValid_ = false;
    info.width = layout_.visibleWidth;
    info.height = layout_.visibleHeight;
    info.throughFfmpeg = false;
    // Open succeeds only with a visible area of at least one pixel each way.
    return layout_.visibleWidth >= 1 && layout_.visibleHeight >= 1;
}

bool MfReader::RefreshGeometry() {
    ComPtr<IMFMediaType> type;
    if (FAILED(reader_->GetCurrentMediaType(kVideoStream, &type))) return false;
    UINT32 w = 0, h = 0;
    if (FAILED(MFGetAttributeSize(type.Get(), MF_MT_FRAME_SIZE, &w, &h))) return false;
    // A side of 0 or above 65536 fails the refresh and keeps the earlier layout.
    if (w == 0 || h == 0 || w > 65536 || h > 65536) return false;
    layout_.fullWidth = int(w);
    layout_.fullHeight = int(h);
    // 0 when the type states no stride; a negative value means the rows are stored bottom-up.
    layout_.defaultStride = int32_t(MFGetAttributeUINT32(type.Get(), MF_MT_DEFAULT_STRIDE, 0));
    // Reset to the full frame first, so a missing or out-of-range aperture shows everything.
    layout_.offsetX = layout_.offsetY = 0;
    layout_.visibleWidth = layout_.fullWidth;
    layout_.visibleHeight = layout_.fullHeight;
    MFVideoArea area = {};
    UINT32 got = 0;
    if (SUCCEEDED(type->GetBlob(MF_MT_MINIMUM_DISPLAY_APERTURE, reinterpret_cast<UINT8*>(&area), sizeof(area), &got)) &&
        got == sizeof(area)) {
        const int ox = area.OffsetX.value, oy = area.OffsetY.value;
        const LONG aw = area.Area.cx, ah = area.Area.cy;
        // The aperture is used only if it lies wholly inside the frame, e.g. 1920 by 1080 at 0,0
        // in a 1920 by 1088 frame.
        if (aw > 0 && ah > 0 && ox >= 0 && oy >= 0 && ox + aw <= layout_.fullWidth && oy + ah <= layout_.fullHeight) {
            layout_.offsetX = ox;
            layout_.offsetY = oy;
            layout_.visibleWidth = int(aw);
            layout_.visibleHeight = int(ah);
        }
    }
    return true;
}

bool MfReader::ReadFrame(double seconds, VideoFrame& frame) {
    if (!reader_) return false;
    // Negative times clamp to 0; 1.5 s becomes 15000000 ticks.
    const LONGLONG target = LONGLONG(std::max(seconds, 0.0) * kTicksPerSecond);
    // Seeks with no valid last sample, when going back, or when jumping 2 s or more ahead
    // (19999999 ticks is just under 2 s); shorter steps forward decode on without seeking.
    if (!lastValid_ || target < lastTimestamp_ || target - lastTimestamp_ > 19999999) {
        PROPVARIANT at;
        PropVariantInit(&at);
        at.vt = VT_I8;
        at.hVal.QuadPart = target;
        const HRESULT hr = reader_->SetCurrentPosition(GUID_NULL, at);
        PropVariantClear(&at);
        if (FAILED(hr)) return false;
        lastValid_ = false;
    }
    // Half a frame in ticks: at 25 fps, 5000000 / 25 = 200000 ticks, 0.02 s.
    const LONGLONG halfFrame = LONGLONG(5000000 / fps_);
    ComPtr<IMFSample> kept;
    LONGLONG keptStamp = 0;
    for (int i = 0; i < kMaxSamplesPerRead; ++i) {
        DWORD flags = 0;
        LONGLONG stamp = 0;
        ComPtr<IMFSample> sample;
        if (FAILED(reader_->ReadSample(kVideoStream, 0, nullptr, &flags, &stamp, &sample))) break;
        if (flags & MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED) RefreshGeometry();
        if (flags & MF_SOURCE_READERF_ENDOFSTREAM) break;
        if (!sample) continue;
        // The latest sample is kept, so if the stream ends before the target, the last decoded
        // frame is shown.
        kept = sample;
        keptStamp = stamp;
        lastTimestamp_ = stamp;
        lastValid_ = true;
        // For 1.0 s at 25 fps, a sample at 0.98 s passes: 9800000 + 200000 reaches 10000000.
        if (stamp + halfFrame >= target) break;
    }
    // Nothing was decoded, so the next request seeks.
    if (!kept) {
        lastValid_ = false;
        return false;
    }
    frame.time = double(keptStamp) / kTicksPerSecond;
    ComPtr<IMFMediaBuffer> buffer;
    if (FAILED(kept->ConvertToContiguousBuffer(&buffer))) return false;
    // layout_ already reflects any type change met during this read.
    return CopyRgb32Buffer(buffer.Get(), layout_, frame);
}

bool CopyRgb32Buffer(IMFMediaBuffer* buffer, const Rgb32Layout& layout, VideoFrame& frame) {
    if (!buffer || layout.visibleWidth < 1 || layout.visibleHeight < 1 || layout.offsetX < 0 || layout.offsetY < 0)
        return false;
    // Bytes a row needs up to the right edge of the visible area, e.g. offset 8 and width 1920
    // need 7712.
    const int64_t needPitch = int64_t(layout.visibleWidth + layout.offsetX) * 4;
    const int64_t needRows = int64_t(layout.visibleHeight) + layout.offsetY;

    // A negative pitch walks upward in memory, so bottom-up rows come out top-down; alpha is set
    // to 255 because RGB32 leaves that byte undefined.
    auto copyRows = [&](const BYTE* top, int64_t pitch) {
        frame.width = layout.visibleWidth;
        frame.height = layout.visibleHeight;
        frame.pixels.resize(size_t(layout.visibleWidth) * layout.visibleHeight * 4);
        for (int y = 0; y < layout.visibleHeight; ++y) {
            const BYTE* src = top + (y + layout.offsetY) * pitch + int64_t(layout.offsetX) * 4;
            BYTE* dst = frame.pixels.data() + size_t(y) * layout.visibleWidth * 4;
            std::memcpy(dst, src, size_t(layout.visibleWidth) * 4);
            for (int x = 0; x < layout.visibleWidth; ++x) dst[x * 4 + 3] = 255;
        }
    };

    // The two-dimensional view: the first scan line and the pitch, which is negative for a picture
    // stored bottom-up; the lock that also tells the buffer's extent is checked against it.
    ComPtr<IMF2DBuffer2> twoD2;
    // IMF2DBuffer2 is tried first because Lock2DSize also reports the buffer's start and length,
    // which allows an exact bounds check.
    if (SUCCEEDED(buffer->QueryInterface(IID_PPV_ARGS(&twoD2)))) {
        BYTE* scan0 = nullptr;
        BYTE* start = nullptr;
        LONG pitch = 0;
        DWORD length = 0;
        if (SUCCEEDED(twoD2->Lock2DSize(MF2DBuffer_LockFlags_Read, &scan0, &pitch, &start, &length))) {
            const int64_t absPitch = pitch < 0 ? -int64_t(pitch) : pitch;
            bool ok = scan0 && absPitch >= needPitch && needRows >= 1;
            if (ok) {
                // Every byte of the rows read lies within [start, start + length).
                const BYTE* firstRow = scan0;
                // With a negative pitch this row lies below scan0, so low and high are taken from
                // both ends.
                const BYTE* lastRow = scan0 + (needRows - 1) * int64_t(pitch);
                const BYTE* low = std::min(firstRow, lastRow);
                const BYTE* high = std::max(firstRow, lastRow) + needPitch;
                ok = low >= start && high <= start + length;
            }
            if (ok) copyRows(scan0, pitch);
            twoD2->Unlock2D();
            // Once this lock succeeds, the result stands; the other paths are not tried.
            return ok;
        }
    }
    ComPtr<IMF2DBuffer> twoD;
    if (SUCCEEDED(buffer->QueryInterface(IID_PPV_ARGS(&twoD)))) {
        BYTE* scan0 = nullptr;
        LONG pitch = 0;
        DWORD contiguous = 0;
        if (SUCCEEDED(twoD->GetContiguousLength(&contiguous)) && SUCCEEDED(twoD->Lock2D(&scan0, &pitch))) {
            const int64_t absPitch = pitch < 0 ? -int64_t(pitch) : pitch;
            // Without the extent, the buffer's contiguous length bounds the rows it can hold.
            const bool ok = scan0 && absPitch >= needPitch && needRows >= 1 && absPitch * needRows <= contiguous &&
                            needRows <= layout.fullHeight;
            if (ok) copyRows(scan0, pitch);
            twoD->Unlock2D();
            return ok;
        }
    }

    BYTE* data = nullptr;
    DWORD maxLength = 0, length = 0;
    if (FAILED(buffer->Lock(&data, &maxLength, &length))) return false;
    int64_t stride = layout.defaultStride < 0 ? -int64_t(layout.defaultStride) : layout.defaultStride;
    // Stride from the length when it divides evenly by the full height and covers the width:
    // 8294400 / 1080 = 7680 = 4 * 1920; otherwise the stated stride.
    if (layout.fullHeight > 0 && length % DWORD(layout.fullHeight) == 0 && int64_t(length / layout.fullHeight) >= 4 * int64_t(layout.fullWidth))
        stride = length / layout.fullHeight;
    // With no stated stride and no usable length, stride stays 0 and the copy fails.
    bool ok = stride >= 4 * int64_t(layout.fullWidth) && stride > 0;
    if (ok) {
        const int64_t rows = int64_t(length) / stride;
        ok = rows >= needRows && stride >= needPitch;
        if (ok) {
            // Bottom-up rows start at the buffer's last row and step back.
            if (layout.defaultStride < 0)
                copyRows(data + (rows - 1) * stride, -stride);  // bottom-up: the last row is the top
            else
                copyRows(data, stride);
        }
    }
    // Unlocked on every path once Lock has succeeded.
    buffer->Unlock();
    return ok;
}
