/*
 * Turns edit settings and the kept pieces of the clip into an ffmpeg command line. BuildFfmpegJob
 * works out the output rectangle, renders the overlay pictures into temporary PNG files, adds them
 * as extra inputs, chains filters through labels from [0:v] to [final], picks the audio mapping
 * and encoder options, and writes to a partial path. If a step fails, the temporary files made so
 * far are deleted and the caller's job is left untouched. After ffmpeg exits, FinishExport moves
 * the partial file onto the output on success and deletes it otherwise.
 */
#include "video-editor/export/ffmpeg_job.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "video-editor/ffmpeg/ffmpeg_process.h"
#include "video-editor/image/blur_mask.h"
#include "video-editor/image/image_file.h"

namespace {

// Rounds down to even for values of 0 or more, so 1921 becomes 1920; a negative odd value moves
// toward zero (-3 becomes -2).
int Even(int v) { return v - v % 2; }

// std::round sends halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int RoundHalfAway(double x) { return static_cast<int>(std::round(x)); }

// Three decimals give millisecond steps; the formatted text is plain ASCII, so widening each char
// is enough.
std::wstring Seconds(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    return std::wstring(buffer, buffer + std::char_traits<char>::length(buffer));
}

std::wstring Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Output is cut at 511 characters and widened byte by byte like Seconds.
std::wstring Format(const char* format, ...) {
    char buffer[512];
    va_list list;
    va_start(list, format);
    std::vsnprintf(buffer, sizeof buffer, format, list);
    va_end(list);
    return std::wstring(buffer, buffer + std::char_traits<char>::length(buffer));
}

std::wstring Num(int value) { return std::to_wstring(value); }

// |cos| or |sin| within rounding noise of 0 or 1 is taken as exactly that, so that quarter
// turns give exact sizes.
double Snap(double v) {
    v = std::fabs(v);
    if (v < 1e-9) return 0;
    if (v > 1 - 1e-9) return 1;
    return v;
}

// Six lowercase hex digits, red, green, blue, placed after drawbox's 0x prefix.
std::wstring Hex(Rgb colour) {
    return Format("%02x%02x%02x", colour.r, colour.g, colour.b);
}

// Writes UTF-8 without a byte-order mark and replaces any existing file; empty text gives an empty
// file. Success needs every byte written.
bool WriteUtf8File(const std::wstring& path, const std::wstring& text) {
    std::string bytes;
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    bytes.resize(size_t(std::max(0, size)));
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), size, nullptr, nullptr);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(file);
    return ok;
}

}  // namespace

// Drops a .mp4 ending of any case and appends .partial.mp4: out.MP4 gives out.partial.mp4, while
// clip.mov gives clip.mov.partial.mp4. The partial name keeps a .mp4 ending, so ffmpeg still picks
// MP4 from it.
std::wstring PartialOutputPath(const std::wstring& outputPath) {
    std::wstring stem = outputPath;
    if (stem.size() >= 4) {
        std::wstring tail = stem.substr(stem.size() - 4);
        for (wchar_t& c : tail) c = wchar_t(towlower(c));
        if (tail == L".mp4") stem.resize(stem.size() - 4);
    }
    return stem + L".partial.mp4";
}

// An empty partial path means no job was built. The partial file replaces the output only on exit
// code 0 and a successful move, which may copy across volumes; otherwise it is deleted so no
// half-written file remains.
bool FinishExport(const FfmpegJob& job, DWORD exitCode) {
    if (job.partialPath.empty()) return false;
    if (exitCode == 0 &&
        MoveFileExW(job.partialPath.c_str(), job.outputPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
        return true;
    DeleteFileW(job.partialPath.c_str());
    return false;
}

bool BuildFfmpegJob(const FfmpegJobRequest& request, FfmpegJob& job, std::wstring& error) {
    const EditSettings& s = request.settings;
    if (request.ffmpegPath.empty()) {
        error = L"Не найден ffmpeg.";
        return false;
    }
    const PieceList& pieces = request.pieces;
    if (pieces.empty()) {
        error = L"Не осталось ни одного куска ролика.";
        return false;
    }

    // Output size and where it sits in the source.
    int W, H, ox = 0, oy = 0;
    // Sizes are forced even and at least 2, as yuv420p needs even sides; the offset is taken as
    // given and clamped below.
    if (s.cropEnabled) {
        W = std::max(2, Even(s.cropWidth));
        H = std::max(2, Even(s.cropHeight));
        ox = s.cropX;
        oy = s.cropY;
    } else {
        W = std::max(2, Even(s.sourceWidth));
        H = std::max(2, Even(s.sourceHeight));
    }
    // The blur's mask is W x H, so an odd source is cut to W x H before the blur.
    const bool oddSource = s.sourceWidth % 2 != 0 || s.sourceHeight % 2 != 0;
    // For a 1921x1081 source with blur and no crop, W x H is 1920x1080 and the crop at offset 0
    // drops the last column and row.
    const bool cropStage = s.cropEnabled || (s.blurEnabled && oddSource);
    if (cropStage) {
        // The cut stays inside the source.
        if (s.sourceWidth > 0) ox = std::max(0, std::min(ox, s.sourceWidth - W));
        if (s.sourceHeight > 0) oy = std::max(0, std::min(oy, s.sourceHeight - H));
    }

    const size_t n = pieces.size();
    double total = 0;
    // A piece whose end comes before its start adds 0 to the total.
    for (const Piece& piece : pieces) total += std::max(0.0, piece.end - piece.start);
    // Seeking is used only for a single piece that cuts at least 0.05 s from either end of a known
    // duration; otherwise the whole input is read.
    const bool seek = n == 1 && request.sourceDuration > 0 &&
                      (pieces[0].start > 0.05 || pieces[0].end < request.sourceDuration - 0.05);
    // L is the span read with -t: the single piece's length, or the summed lengths, never below
    // 0.05 s.
    const double L = std::max(0.05, n == 1 ? pieces[0].end - pieces[0].start : total);

    OverlayPainter& painter = request.painter ? *request.painter : DefaultOverlayPainter();
    TempOverlayNaming* naming = request.naming;
    FfmpegJob made;
    // Paths are made against made.tempFiles, the list that fail hands to DeleteTempFiles.
    auto newTempPath = [&](const wchar_t* extension) {
        return naming ? MakeTempOverlayPath(*naming, made.tempFiles, extension)
                      : MakeTempOverlayPath(made.tempFiles, extension);
    };
    auto fail = [&](const wchar_t* message) {
        DeleteTempFiles(made.tempFiles);
        error = message;
        return false;
    };

    // Overlay pictures, in this order.
    std::wstring maskPath, captionPath, watermarkPath, logoPath;
    int tx = 0, ty = 0;
    if (s.blurEnabled) {
        maskPath = newTempPath(L"png");
        const auto mask = RenderBlurMask(ox, oy, W, H, s.blurCenterX, s.blurCenterY, s.blurRadiusX, s.blurRadiusY,
                                         s.blurShape, s.blurFeather);
        // The mask must come back as exactly W x H bytes, one per output pixel, or it counts as a
        // failure.
        if (mask.size() != size_t(W) * size_t(H) || !SaveGreyPng(maskPath, mask.data(), W, H))
            return fail(L"Не удалось создать маску размытия.");
    }
    if (s.captionEnabled) {
        captionPath = newTempPath(L"png");
        float w = 0, h = 0;
        if (!painter.MeasureCaption(s, w, h)) return fail(L"Не удалось отрисовать подпись.");
        // The rotated caption's bounding box: a 200x40 caption at 90 degrees gives 40x200, and at
        // 30 degrees 0.866 * 200 + 0.5 * 40 = 193.2 rounds up to 194 wide and 134.64 to 135 high.
        const double a = s.captionAngle * 3.14159265358979323846 / 180.0;
        const double c = Snap(std::cos(a)), sn = Snap(std::sin(a));
        const int bw = std::max(1, static_cast<int>(std::ceil(c * w + sn * h)));
        const int bh = std::max(1, static_cast<int>(std::ceil(c * h + sn * w)));
        // The box is centred on the caption's centre, in output coordinates: a 200x40 caption at
        // 100,50 turned 90 degrees with no crop gives tx 180 and ty -30.
        tx = RoundHalfAway(s.captionX + w / 2.0 - ox - bw / 2.0);
        ty = RoundHalfAway(s.captionY + h / 2.0 - oy - bh / 2.0);
        switch (painter.PaintCaption(s, bw, bh, w, h, captionPath)) {
        case OverlayPaint::Done: break;
        case OverlayPaint::DrawFailed: return fail(L"Не удалось отрисовать подпись.");
        case OverlayPaint::SaveFailed: return fail(L"Не удалось сохранить подпись.");
        }
    }
    if (s.watermarkEnabled) {
        watermarkPath = newTempPath(L"png");
        // The watermark is painted at the full output size and laid over at 0:0.
        switch (painter.PaintWatermark(s, W, H, watermarkPath)) {
        case OverlayPaint::Done: break;
        case OverlayPaint::DrawFailed: return fail(L"Не удалось отрисовать водяной знак.");
        case OverlayPaint::SaveFailed: return fail(L"Не удалось сохранить водяной знак.");
        }
    }
    if (s.logoEnabled) {
        logoPath = newTempPath(L"png");
        // A width below 3 becomes 2, and the height follows the picture's proportions: 120 wide
        // for a 400x100 picture gives 30, also dropping to 2 below 3. Without a natural width the
        // logo is square.
        const int lw = s.logoWidth >= 3 ? s.logoWidth : 2;
        int lh = s.logo.naturalWidth > 0
                     ? RoundHalfAway(lw * double(s.logo.naturalHeight) / std::max(1.0, double(s.logo.naturalWidth)))
                     : lw;
        if (lh < 3) lh = 2;
        switch (painter.PaintLogo(s, lw, lh, logoPath)) {
        case OverlayPaint::Done: break;
        case OverlayPaint::DrawFailed: return fail(L"Не удалось отрисовать логотип.");
        case OverlayPaint::SaveFailed: return fail(L"Не удалось сохранить логотип.");
        }
    }

    // Inputs.
    std::vector<std::wstring>& args = made.arguments;
    // -progress pipe:1 sends key=value progress to standard output, -nostats silences the stats
    // line, and -y lets ffmpeg replace an existing partial file.
    args = {request.ffmpegPath, L"-y", L"-progress", L"pipe:1", L"-nostats", L"-hide_banner"};
    // -ss and -t before -i act on the input, so only the chosen span is read and its timestamps
    // start at 0.
    if (seek) args.insert(args.end(), {L"-ss", Seconds(pieces[0].start), L"-t", Seconds(L)});
    args.insert(args.end(), {L"-i", request.inputPath});
    // Input 0 is the video; pictures get 1, 2, and so on in the order added, and those numbers
    // name them in the graph.
    int nextInput = 1;
    int maskInput = 0, logoInput = 0, captionInput = 0, watermarkInput = 0;
    // The mask loops for as long as the video runs; the other pictures are single frames that
    // overlay keeps showing after their end.
    auto addPicture = [&](const std::wstring& path, bool loop, int& number) {
        if (path.empty()) return;
        if (loop) args.insert(args.end(), {L"-loop", L"1"});
        // pattern_type none makes image2 read the path literally, so a % in a name is not taken as
        // a sequence pattern.
        args.insert(args.end(), {L"-f", L"image2", L"-pattern_type", L"none", L"-i", path});
        number = nextInput++;
    };
    addPicture(maskPath, true, maskInput);
    addPicture(logoPath, false, logoInput);
    addPicture(captionPath, false, captionInput);
    addPicture(watermarkPath, false, watermarkInput);

    // The filter graph.
    std::vector<std::wstring> filters;
    std::wstring current = L"[0:v]";
    bool joinedAudio = false;
    // Each piece is trimmed from [0:v] with its timestamps reset, and concat joins them as
    // [joined]; audio gets the same treatment when there is sound and it is not off. A single
    // piece is not trimmed here, because seeking already limits the input or the piece covers
    // nearly the whole file.
    if (n != 1) {
        std::wstring labels;
        for (size_t i = 0; i < n; ++i) {
            filters.push_back(L"[0:v]trim=start=" + Seconds(pieces[i].start) + L":end=" + Seconds(pieces[i].end) +
                              L",setpts=PTS-STARTPTS[vseg" + std::to_wstring(i) + L"]");
            labels += L"[vseg" + std::to_wstring(i) + L"]";
        }
        filters.push_back(labels + L"concat=n=" + std::to_wstring(n) + L":v=1:a=0[joined]");
        current = L"[joined]";
        if (request.hasSound && !s.audioOff) {
            labels.clear();
            for (size_t i = 0; i < n; ++i) {
                filters.push_back(L"[0:a]atrim=start=" + Seconds(pieces[i].start) + L":end=" +
                                  Seconds(pieces[i].end) + L",asetpts=PTS-STARTPTS[aseg" + std::to_wstring(i) + L"]");
                labels += L"[aseg" + std::to_wstring(i) + L"]";
            }
            filters.push_back(labels + L"concat=n=" + std::to_wstring(n) + L":v=0:a=1[joinedaudio]");
            joinedAudio = true;
        }
    }
    if (cropStage) {
        // exact=1 keeps odd offsets, which crop would otherwise round for chroma subsampling.
        filters.push_back(current + L"crop=" + Num(W) + L":" + Num(H) + L":" + Num(ox) + L":" + Num(oy) + L":exact=1[cropped]");
        current = L"[cropped]";
    }
    if (s.blurEnabled) {
        // Strength 50 gives radius 20. For a 60x60 output at strength 100, luma is min(30, 40) =
        // 30 and chroma min(15, 30) = 15.
        const int strength = RoundHalfAway(s.blurStrength * 0.4);
        const int m = std::min(W, H);
        int luma = std::min(m / 2, strength < 2 ? 1 : strength);
        if (luma < 2) luma = 1;
        // The chroma planes are half the size: a radius above a quarter of the side is refused.
        const int chroma = std::min(m / 4, luma);
        // One copy is blurred, takes the mask as its alpha and is laid over the untouched copy, so
        // the blur shows only where the mask is light.
        filters.push_back(current + L"split=2[blur_bg][blur_src]");
        filters.push_back(L"[blur_src]boxblur=luma_radius=" + Num(luma) + L":luma_power=2:chroma_radius=" + Num(chroma) +
                          L":chroma_power=2[blurred]");
        filters.push_back(L"[blurred][" + Num(maskInput) + L":v]alphamerge[blur_alpha]");
        filters.push_back(L"[blur_bg][blur_alpha]overlay=0:0:format=auto[blur_done]");
        current = L"[blur_done]";
    }
    if (s.grayscale || s.brightness != 0 || s.contrast != 0) {
        // A contrast of 0 maps to eq's neutral 1 and 50 to 1.5; a brightness of 100 gives 0.5;
        // grayscale sets saturation to 0.
        filters.push_back(current + Format("eq=contrast=%.3f:brightness=%.3f:saturation=%.3f[eqdone]",
                                           s.contrast / 100.0 + 1, s.brightness / 200.0, s.grayscale ? 0.0 : 1.0));
        current = L"[eqdone]";
    }
    if (s.borderEnabled) {
        // drawbox reads a width of 0 or less as the whole frame: without an inner rectangle
        // there is no border to draw.
        const int frameWidth = cropStage || s.sourceWidth <= 0 ? W : s.sourceWidth;
        const int frameHeight = cropStage || s.sourceHeight <= 0 ? H : s.sourceHeight;
        const long long twice = 2LL * s.borderOffset;
        if (frameWidth - twice > 0 && frameHeight - twice > 0) {
            filters.push_back(current + L"drawbox=x=" + Num(s.borderOffset) + L":y=" + Num(s.borderOffset) + L":w=iw-" +
                              std::to_wstring(twice) + L":h=ih-" + std::to_wstring(twice) + L":color=0x" +
                              Hex(s.borderColor) + L":t=" + Num(s.borderThickness) + L"[bordered]");
            current = L"[bordered]";
        }
    }
    if (s.captionEnabled) {
        filters.push_back(current + L"[" + Num(captionInput) + L":v]overlay=" + Num(tx) + L":" + Num(ty) + L"[texted]");
        current = L"[texted]";
    }
    if (s.watermarkEnabled) {
        filters.push_back(current + L"[" + Num(watermarkInput) + L":v]overlay=0:0[wmed]");
        current = L"[wmed]";
    }
    if (s.logoEnabled) {
        // The logo is scaled to an even width with proportional height (-1) and made RGBA so the
        // alpha mixer applies; opacity is clamped to 0..100 first. Its position moves by the crop
        // offset into output coordinates.
        const int scaleWidth = s.logoWidth < 3 ? 2 : Even(s.logoWidth);
        filters.push_back(L"[" + Num(logoInput) + L":v]scale=" + Num(scaleWidth) + L":-1,format=rgba," +
                          Format("colorchannelmixer=aa=%.2f", std::clamp(s.logoOpacity, 0, 100) / 100.0) +
                          L"[logo_scaled]");
        filters.push_back(current + L"[logo_scaled]overlay=" + Num(s.logoX - ox) + L":" + Num(s.logoY - oy) + L"[logoed]");
        current = L"[logoed]";
    }
    // A last pass rounds odd sizes down to even for yuv420p, for example a 1921-wide source with
    // no crop stage.
    filters.push_back(current + L"scale=trunc(iw/2)*2:trunc(ih/2)*2[final]");
    std::wstring graph;
    for (size_t i = 0; i < filters.size(); ++i) graph += (i ? L";" : L"") + filters[i];

    // graphAt points at the graph string just after -filter_complex, so both slots can be swapped
    // for the script form later.
    const size_t graphAt = args.size() + 1;
    args.insert(args.end(), {L"-filter_complex", graph, L"-map", L"[final]"});
    // Audio off drops it; joined pieces map the concat output; a single piece maps the first audio
    // stream, and the ? makes it optional; several pieces with no sound get none.
    if (s.audioOff)
        args.push_back(L"-an");
    else if (joinedAudio)
        args.insert(args.end(), {L"-map", L"[joinedaudio]"});
    else if (n == 1)
        args.insert(args.end(), {L"-map", L"0:a?"});
    else
        args.push_back(L"-an");
    // x264 at CRF 20 in yuv420p; +faststart moves the index to the front of the file once encoding
    // ends.
    args.insert(args.end(), {L"-c:v", L"libx264", L"-preset", L"medium", L"-crf", L"20", L"-pix_fmt", L"yuv420p"});
    // The audio codec is added only when an audio map was added.
    if (!s.audioOff && (n == 1 || joinedAudio)) args.insert(args.end(), {L"-c:a", L"aac", L"-b:a", L"192k"});
    args.insert(args.end(), {L"-movflags", L"+faststart"});
    made.outputPath = request.outputPath;
    made.partialPath = PartialOutputPath(request.outputPath);
    args.push_back(made.partialPath);

    // A graph too long for the command line goes through a file.
    if (JoinCommandLine(args).size() >= kMaxCommandLine) {
        const std::wstring scriptPath = newTempPath(L"txt");
        if (!WriteUtf8File(scriptPath, graph)) return fail(L"Не удалось записать граф фильтров.");
        args[graphAt - 1] = L"-filter_complex_script";
        args[graphAt] = scriptPath;
    }

    // Joined pieces expect their summed length, a single seeked piece its span, and an untrimmed
    // piece the source duration.
    made.expectedDuration = n != 1 ? total : seek ? L : request.sourceDuration;
    // The caller's job changes only here, on success.
    job = std::move(made);
    error.clear();
    return true;
}
