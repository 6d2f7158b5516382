/*
 * Builds title and status-bar strings from values passed in; no window state is kept here.
 */
#include "main-program/viewer/viewer_text.h"

#include "common/app_identity.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::wstring ViewerTitle(const std::wstring& fileName, bool listBuilt, size_t position, size_t count) {
    std::wstring title = fileName;
    if (listBuilt && count >= 2) {
        wchar_t buf[64];
        // position is 1-based: callers pass index + 1.
        swprintf(buf, 64, L"  [%zu/%zu]", position, count);
        title += buf;
    }
    title += L" \u2014 ";
    title += kProgramName;
    return title;
}

std::wstring StatusPositionText(const std::wstring& fileName, bool listBuilt, size_t position, size_t count) {
    if (!listBuilt || count == 0) return fileName;
    wchar_t buf[64];
    swprintf(buf, 64, L"%zu/%zu  ", position, count);
    return buf + fileName;
}

std::wstring StatusSizeText(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return {};
    wchar_t buf[64];
    swprintf(buf, 64, L"%u \u00D7 %u", width, height);
    return buf;
}

std::wstring StatusZoomText(float effectiveScale) {
    wchar_t buf[32];
    // Example: a scale of 0.355 gives 35.5 + 0.5 = 36.0, floored to 36.
    swprintf(buf, 32, L"%d %%", static_cast<int>(std::floor(effectiveScale * 100.0f + 0.5f)));
    return buf;
}

std::array<int, 4> StatusPartEdges(int width) {
    // Example: width 1000 gives edges 620, 750, 910 and 1000; each edge is clamped at 0, so a bar
    // 200 wide gets 0, 0, 110 and 200.
    return {std::max(0, width - 380), std::max(0, width - 250), std::max(0, width - 90), std::max(0, width)};
}
