#include "video-editor/preview/probe_parser.h"

#include <cmath>
#include <cstdint>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimLeft(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return s.substr(i);
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// A decimal number with an optional sign and fraction at the start of s; the count of characters
// read (0 when there is no number). Digits beyond what a double holds are still consumed.
size_t ReadDecimal(std::string_view s, double& value) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    double v = 0;
    size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) {
        if (digits < 30) v = v * 10 + (s[i] - '0');
        else v *= 10;
        ++digits;
        ++i;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        double scale = 0.1;
        while (i < s.size() && IsDigit(s[i])) {
            if (scale > 1e-30) v += (s[i] - '0') * scale;
            scale /= 10;
            ++digits;
            ++i;
        }
    }
    if (digits == 0) return 0;
    if (!std::isfinite(v)) v = 0;
    value = negative ? -v : v;
    return i;
}

// Unsigned digits at the start of s, saturating above the largest accepted side.
size_t ReadInteger(std::string_view s, int64_t& value) {
    size_t i = 0;
    int64_t v = 0;
    while (i < s.size() && IsDigit(s[i])) {
        v = v * 10 + (s[i] - '0');
        if (v > kProbeMaxSide) v = int64_t(kProbeMaxSide) + 1;
        ++i;
    }
    value = v;
    return i;
}

// "Duration: 00:01:02.50, start: ..." as hours, minutes and seconds.
bool ReadDuration(std::string_view s, double& seconds) {
    int64_t h = 0, m = 0;
    size_t n = 0;
    size_t i = 0;
    // Hours and minutes are small in any real file: saturating keeps the arithmetic bounded.
    if ((n = ReadInteger(s, h)) == 0) return false;
    i += n;
    if (i >= s.size() || s[i] != ':') return false;
    ++i;
    if ((n = ReadInteger(s.substr(i), m)) == 0) return false;
    i += n;
    if (i >= s.size() || s[i] != ':') return false;
    ++i;
    double sec = 0;
    if (ReadDecimal(s.substr(i), sec) == 0) return false;
    double total = double(h) * 3600 + double(m) * 60 + sec;
    if (!(total >= 0) || !std::isfinite(total)) return false;
    seconds = total;
    return true;
}

// The frame size in the description of a video stream: an "x" with at least two digits right
// before it, the digits starting the text or following a space, and digits after it. A codec
// tag such as 0x31637661 has one digit before its x and is passed over.
bool ReadFrameSize(std::string_view s, int& width, int& height) {
    for (size_t x = 0; x < s.size(); ++x) {
        if (s[x] != 'x') continue;
        size_t begin = x;
        while (begin > 0 && IsDigit(s[begin - 1])) --begin;
        if (x - begin < 2) continue;
        if (begin > 0 && s[begin - 1] != ' ') continue;
        int64_t w = 0, h = 0;
        ReadInteger(s.substr(begin, x - begin), w);
        if (ReadInteger(s.substr(x + 1), h) == 0) continue;
        if (w < 1 || h < 1 || w > kProbeMaxSide || h > kProbeMaxSide) continue;
        width = int(w);
        height = int(h);
        return true;
    }
    return false;
}

// "..., 29.97 fps, ..." : the number between the last space before " fps" and " fps".
double ReadFrameRate(std::string_view s) {
    size_t at = s.find(" fps");
    if (at == std::string_view::npos) return 0;
    size_t begin = s.rfind(' ', at == 0 ? 0 : at - 1);
    begin = (begin == std::string_view::npos || begin >= at) ? 0 : begin + 1;
    std::string_view number = s.substr(begin, at - begin);
    double v = 0;
    if (ReadDecimal(number, v) != number.size() || number.empty()) return 0;
    return v > 0 ? v : 0;
}

// The kind of a "Stream #0:0(und): Video: ..." line ("Video", "Audio", ...) and the text after
// "Kind: "; false for any other line.
bool ReadStreamLine(std::string_view line, std::string_view& kind, std::string_view& rest) {
    std::string_view t = TrimLeft(line);
    if (!StartsWith(t, "Stream #")) return false;
    size_t colon = t.find(": ");
    if (colon == std::string_view::npos) return false;
    std::string_view after = t.substr(colon + 2);
    size_t end = after.find(':');
    if (end == std::string_view::npos) return false;
    kind = after.substr(0, end);
    rest = after.substr(end + 1);
    if (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
    return true;
}

size_t Indent(std::string_view line) { return line.size() - TrimLeft(line).size(); }

}  // namespace

ProbeResult ParseProbe(std::string_view text) {
    ProbeResult result;
    if (text.size() > kProbeTextLimit) text = text.substr(0, kProbeTextLimit);

    bool inVideoBlock = false;  // lines below the chosen video stream, its metadata and side data
    size_t videoIndent = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        if (line.size() > kProbeLineLimit) line = line.substr(0, kProbeLineLimit);
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        std::string_view kind, rest;
        if (ReadStreamLine(line, kind, rest)) {
            inVideoBlock = false;
            if (kind == "Audio") {
                result.hasAudio = true;
            } else if (kind == "Video" && !result.found) {
                int w = 0, h = 0;
                if (ReadFrameSize(rest, w, h)) {
                    result.found = true;
                    result.width = w;
                    result.height = h;
                    result.fps = ReadFrameRate(rest);
                    inVideoBlock = true;
                    videoIndent = Indent(line);
                }
            }
            continue;
        }

        std::string_view t = TrimLeft(line);
        if (inVideoBlock) {
            if (Indent(line) < videoIndent) {
                inVideoBlock = false;
            } else if (StartsWith(t, "displaymatrix: rotation of ")) {
                double degrees = 0;
                if (ReadDecimal(t.substr(27), degrees) > 0 && std::fabs(degrees) < 1e6)
                    result.rotation = int(std::lround(degrees));
                continue;
            }
        }
        if (StartsWith(t, "Duration: ")) {
            double seconds = 0;
            if (ReadDuration(t.substr(10), seconds)) result.duration = seconds;
        }
    }
    return result;
}

bool ProbeQuarterTurn(int rotation) {
    int r = rotation < 0 ? -rotation : rotation;
    return r % 180 == 90;
}
