#pragma once
// The preferred reader: the Media Foundation source reader, converting to RGB32, reused between
// requests. A request a little ahead of the last decoded sample reads forward instead of seeking.
// Needs COM and Media Foundation started on the calling thread.
#include <windows.h>
#include <mfidl.h>
#include <mfreadwrite.h>
#include <wrl/client.h>

#include "video-editor/preview/frame_reader.h"

// Where the picture lies in a decoded RGB32 buffer: the full frame, the visible area inside it and
// the stride the media type states (negative: the rows are stored bottom-up).
struct Rgb32Layout {
    int fullWidth = 0;
    int fullHeight = 0;
    int visibleWidth = 0;
    int visibleHeight = 0;
    int offsetX = 0;
    int offsetY = 0;
    int32_t defaultStride = 0;
};

// Copies the visible area of an RGB32 buffer into a top-down BGRA frame with opaque alpha. A
// two-dimensional buffer gives its own pitch (negative for bottom-up rows); a plain buffer's stride
// comes from its length or the layout. False when the buffer cannot hold the rows read.
bool CopyRgb32Buffer(IMFMediaBuffer* buffer, const Rgb32Layout& layout, VideoFrame& frame);

class MfReader : public FrameReader {
public:
    bool Open(const std::wstring& path, VideoInfo& info) override;
    bool ReadFrame(double seconds, VideoFrame& frame) override;

    // The rotation the source reports for the video stream (degrees), 0 when it reports none.
    UINT32 ReportedRotation() const { return rotation_; }

private:
    bool RefreshGeometry();

    Microsoft::WRL::ComPtr<IMFSourceReader> reader_;
    Rgb32Layout layout_;
    double fps_ = 25;
    LONGLONG lastTimestamp_ = 0;
    bool lastValid_ = false;
    UINT32 rotation_ = 0;
};
