/*
 * Turns a decoded animation into an MP4 by writing samples through a VideoSink into a temporary
 * file beside the output, then copying that file over the output. Each frame is scaled to the even
 * video size, converted to premultiplied BGRA, put over white, flipped to bottom-up rows and
 * written as many times as its delay needs at the fixed frame rate. Every failure once the sink
 * exists releases it and deletes the temporary file, so a failure before the copy leaves the
 * output as it was. The factory parameter lets another sink replace the Media Foundation one.
 */
#include "main-program/batch-tools/gif_mp4/gif_to_mp4.h"

#include "common/file_checks.h"
#include "common/file_read.h"
#include "common/file_replace.h"
#include "common/handles.h"
#include "common/image_decoder.h"
#include "main-program/batch-tools/gif_mp4/gif_frame_plan.h"

#include <cstdio>
#include <iterator>
#include <new>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace {

constexpr wchar_t kNoFrames[] = L"Нечего сохранять: в файле нет кадров.";
constexpr wchar_t kTooSmall[] = L"Слишком маленький кадр для видео.";
constexpr wchar_t kSameAsSource[] = L"Видео нельзя записать поверх исходного GIF: выберите другое имя файла.";
constexpr wchar_t kCannotCreate[] = L"Не удалось создать файл MP4.";
constexpr wchar_t kWriteFailed[] = L"Ошибка при записи кадра.";
constexpr wchar_t kNothingPrepared[] = L"Ни один кадр не удалось подготовить.";
constexpr wchar_t kCloseFailed[] = L"Не удалось закрыть файл видео.";

// The frame's pixels at the video size as premultiplied BGRA over white, packed rows; false when
// the frame cannot be prepared.
bool PrepareFrame(IWICBitmap* bitmap, uint32_t width, uint32_t height, std::vector<uint8_t>& pixels) {
    IWICImagingFactory* wic = GetWicFactory();
    if (!wic || !bitmap) return false;
    UINT w = 0, h = 0;
    if (FAILED(bitmap->GetSize(&w, &h))) return false;
    ComPtr<IWICBitmapSource> source = bitmap;
    // Odd sides were rounded down, so a 301 x 200 animation is scaled to 300 x 200 with Fant
    // interpolation; frames already at the video size skip the scaler.
    if (w != width || h != height) {
        ComPtr<IWICBitmapScaler> scaler;
        if (FAILED(wic->CreateBitmapScaler(&scaler)) ||
            FAILED(scaler->Initialize(bitmap, width, height, WICBitmapInterpolationModeFant)))
            return false;
        source = scaler;
    }
    ComPtr<IWICFormatConverter> converter;
    // Premultiplied BGRA is what PutOverWhite expects.
    if (FAILED(wic->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(source.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr,
                                     0, WICBitmapPaletteTypeCustom)))
        return false;
    const size_t stride = size_t{width} * 4;
    try {
        pixels.resize(stride * height);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (FAILED(converter->CopyPixels(nullptr, static_cast<UINT>(stride), static_cast<UINT>(pixels.size()),
                                     pixels.data())))
        return false;
    GifMp4::PutOverWhite(pixels);
    return true;
}

// Copies the finished temporary video into the output's place.
bool PlaceVideo(const std::wstring& temporary, const std::wstring& output) {
    ScopedHandle from(CreateFileW(temporary.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!from) return false;
    return ReplaceFileSafely(output, [&](HANDLE to) {
        // Copies in 1 MiB chunks. The callback gives false on a failed read or write, and true
        // once ReadFile reports the end.
        std::vector<uint8_t> chunk(1 << 20);
        for (;;) {
            DWORD read = 0;
            if (!ReadFile(from.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &read, nullptr)) return false;
            if (read == 0) return true;
            if (!WriteExactly(to, chunk.data(), read)) return false;
        }
    });
}

Mp4ExportResult Failure(const wchar_t* text) {
    Mp4ExportResult result;
    result.error = text;
    return result;
}

}  // namespace

Mp4ExportResult ExportGifToMp4(const Gif::Animation& animation, const std::wstring& sourcePath,
                               const std::wstring& outputPath, uint32_t fps) {
    return ExportGifToMp4(animation, sourcePath, outputPath, fps, [] { return GifMp4::CreateMediaFoundationSink(); });
}

Mp4ExportResult ExportGifToMp4(const Gif::Animation& animation, const std::wstring& sourcePath,
                               const std::wstring& outputPath, uint32_t fps, const VideoSinkFactory& makeSink) {
    // An empty output path gets the same message as an empty animation.
    if (animation.frames.empty() || outputPath.empty()) return Failure(kNoFrames);
    if (animation.width < 2 || animation.height < 2) return Failure(kTooSmall);
    // Refused before anything is written, since the final copy would put the video over the
    // source.
    if (SameFile(sourcePath, outputPath)) return Failure(kSameAsSource);
    if (fps == 0) fps = 50;

    GifMp4::VideoFormat format;
    format.width = GifMp4::EvenSide(animation.width);
    format.height = GifMp4::EvenSide(animation.height);
    format.fps = fps;
    format.bitrate = GifMp4::VideoBitrate(format.width, format.height, fps);

    const std::wstring temporary = TemporaryNameBeside(outputPath);
    Mp4ExportResult result;
    {
        std::unique_ptr<GifMp4::VideoSink> sink = makeSink ? makeSink() : nullptr;
        if (!sink) return Failure(kCannotCreate);
        const std::wstring openError = sink->Open(temporary, format);
        if (!openError.empty()) {
            // The sink is released before the temporary file is deleted, the same order every
            // failure path below keeps.
            sink.reset();
            DeleteFileW(temporary.c_str());
            return Failure(openError.c_str());
        }
        const int64_t duration = GifMp4::SampleDuration(fps);
        int64_t time = 0;
        std::vector<uint8_t> pixels, bottomUp;
        for (const Gif::Frame& frame : animation.frames) {
            // A frame that cannot be prepared is skipped without advancing time, so the video is
            // shorter by that frame's delay.
            if (!PrepareFrame(frame.bitmap.Get(), format.width, format.height, pixels)) continue;
            try {
                bottomUp.resize(pixels.size());
            } catch (const std::bad_alloc&) {
                continue;
            }
            // The result is not checked, because bottomUp was just sized to pixels, which holds
            // width x height x 4 bytes.
            GifMp4::CopyRowsBottomUp(pixels, format.width, format.height, bottomUp);
            const uint32_t repeats = GifMp4::FrameRepeats(frame.delay, fps);
            for (uint32_t r = 0; r < repeats; ++r) {
                // A failed write still finishes the sink before it is released and the temporary
                // file is removed.
                if (!sink->Write(bottomUp, time, duration)) {
                    sink->Finish();
                    sink.reset();
                    DeleteFileW(temporary.c_str());
                    return Failure(kWriteFailed);
                }
                time += duration;
                ++result.framesWritten;
            }
        }
        const bool finished = sink->Finish();
        sink.reset();
        // Checked before the close result, so a run with no frames reports that even if finishing
        // also failed.
        if (result.framesWritten == 0) {
            DeleteFileW(temporary.c_str());
            return Failure(kNothingPrepared);
        }
        if (!finished) {
            DeleteFileW(temporary.c_str());
            return Failure(kCloseFailed);
        }
        // Ten samples at 50 fps give a time of 2,000,000 ticks, which is 0.2 s.
        result.seconds = static_cast<double>(time) / GifMp4::kTicksPerSecond;
    }
    const bool placed = PlaceVideo(temporary, outputPath);
    // The temporary file is deleted whether or not the copy succeeded.
    DeleteFileW(temporary.c_str());
    if (!placed) return Failure(kCannotCreate);
    result.ok = true;
    return result;
}

std::wstring SuggestedMp4Path(const std::wstring& gifPath) {
    const size_t dot = gifPath.find_last_of(L'.');
    const size_t slash = gifPath.find_last_of(L"\\/");
    // A dot that appears only in a folder name does not count: C:\a.b\clip gives C:\a.b\clip.mp4,
    // while anim.gif gives anim.mp4.
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return gifPath + L".mp4";
    return gifPath.substr(0, dot) + L".mp4";
}

std::wstring Mp4DoneText(const Mp4ExportResult& result, const std::wstring& fileName) {
    wchar_t line[96];
    // The frame count here is the samples written, repeats included; seconds are shown with one
    // decimal.
    swprintf(line, std::size(line), L"Готово: %u кадров, %.1f с.\n\n", static_cast<unsigned>(result.framesWritten),
             result.seconds);
    return line + fileName;
}
