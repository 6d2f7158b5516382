// The platform's encoder for the export: Media Foundation's sink writer with the system's H.264
// encoder, RGB32 samples in.
#include "main-program/batch-tools/gif_mp4/video_sink.h"

#include <windows.h>
#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>
#include <wrl/client.h>

#include <cstring>

using Microsoft::WRL::ComPtr;

namespace GifMp4 {
namespace {

class MediaFoundationSink final : public VideoSink {
public:
    ~MediaFoundationSink() override {
        writer_.Reset();
        if (started_) MFShutdown();
    }

    std::wstring Open(const std::wstring& path, const VideoFormat& format) override {
        if (FAILED(MFStartup(MF_VERSION, MFSTARTUP_LITE))) return L"Не удалось запустить подсистему Media Foundation.";
        started_ = true;
        format_ = format;

        ComPtr<IMFAttributes> attributes;
        if (FAILED(MFCreateAttributes(&attributes, 1)) ||
            FAILED(attributes->SetUINT32(MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS, TRUE)) ||
            FAILED(MFCreateSinkWriterFromURL(path.c_str(), nullptr, attributes.Get(), &writer_))) {
            writer_.Reset();
            return L"Не удалось создать файл MP4.";
        }

        ComPtr<IMFMediaType> output;
        if (FAILED(MFCreateMediaType(&output)) || FAILED(output->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video)) ||
            FAILED(output->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_H264)) ||
            FAILED(output->SetUINT32(MF_MT_AVG_BITRATE, format.bitrate)) ||
            FAILED(output->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive)) ||
            FAILED(MFSetAttributeSize(output.Get(), MF_MT_FRAME_SIZE, format.width, format.height)) ||
            FAILED(MFSetAttributeRatio(output.Get(), MF_MT_FRAME_RATE, format.fps, 1)) ||
            FAILED(MFSetAttributeRatio(output.Get(), MF_MT_PIXEL_ASPECT_RATIO, 1, 1)) ||
            FAILED(writer_->AddStream(output.Get(), &stream_)))
            return L"Windows не предоставила кодировщик H.264.";

        ComPtr<IMFMediaType> input;
        if (FAILED(MFCreateMediaType(&input)) || FAILED(input->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video)) ||
            FAILED(input->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB32)) ||
            FAILED(input->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive)) ||
            FAILED(MFSetAttributeSize(input.Get(), MF_MT_FRAME_SIZE, format.width, format.height)) ||
            FAILED(MFSetAttributeRatio(input.Get(), MF_MT_FRAME_RATE, format.fps, 1)) ||
            FAILED(MFSetAttributeRatio(input.Get(), MF_MT_PIXEL_ASPECT_RATIO, 1, 1)) ||
            FAILED(writer_->SetInputMediaType(stream_, input.Get(), nullptr)))
            return L"Кодировщик не принял формат кадра.";

        if (FAILED(writer_->BeginWriting())) return L"Не удалось начать запись видео.";
        return {};
    }

    bool Write(std::span<const uint8_t> bottomUpRgb32, int64_t time, int64_t duration) override {
        const size_t bytes = size_t{format_.width} * format_.height * 4;
        if (!writer_ || bottomUpRgb32.size() < bytes || bytes > MAXDWORD) return false;
        ComPtr<IMFMediaBuffer> buffer;
        BYTE* data = nullptr;
        if (FAILED(MFCreateMemoryBuffer(static_cast<DWORD>(bytes), &buffer)) ||
            FAILED(buffer->Lock(&data, nullptr, nullptr)))
            return false;
        std::memcpy(data, bottomUpRgb32.data(), bytes);
        buffer->Unlock();
        ComPtr<IMFSample> sample;
        return SUCCEEDED(buffer->SetCurrentLength(static_cast<DWORD>(bytes))) &&
               SUCCEEDED(MFCreateSample(&sample)) && SUCCEEDED(sample->AddBuffer(buffer.Get())) &&
               SUCCEEDED(sample->SetSampleTime(time)) && SUCCEEDED(sample->SetSampleDuration(duration)) &&
               SUCCEEDED(writer_->WriteSample(stream_, sample.Get()));
    }

    bool Finish() override {
        if (!writer_) return false;
        const bool ok = SUCCEEDED(writer_->Finalize());
        writer_.Reset();
        return ok;
    }

private:
    bool started_ = false;
    VideoFormat format_;
    ComPtr<IMFSinkWriter> writer_;
    DWORD stream_ = 0;
};

}  // namespace

std::unique_ptr<VideoSink> CreateMediaFoundationSink() { return std::make_unique<MediaFoundationSink>(); }

}  // namespace GifMp4
