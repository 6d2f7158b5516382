/*
 * Maps a navigation key to the row it moves focus to in the thumbnail view. The two stride helpers
 * turn the client size and icon spacing into the perRow and perPage values that ThumbKeyTarget
 * steps by.
 */
#include "main-program/browser/thumb_keyboard.h"

#include <windows.h>

#include <algorithm>

int ThumbKeyTarget(unsigned key, int focused, int count, int perRow, int perPage) {
    if (count <= 0) return -1;
    int from = focused < 0 ? 0 : focused;
    perRow = std::max(1, perRow);
    perPage = std::max(1, perPage);
    // The sum is done in long long so that from plus perPage cannot overflow int before clamping;
    // e.g. from 3, perPage 20, count 10: PageUp gives -17, which clamps to 0.
    long long target = 0;
    switch (key) {
        case VK_PRIOR: target = static_cast<long long>(from) - perPage; break;
        case VK_NEXT: target = static_cast<long long>(from) + perPage; break;
        case VK_END: target = count - 1; break;
        case VK_HOME: target = 0; break;
        case VK_LEFT: target = static_cast<long long>(from) - 1; break;
        case VK_UP: target = static_cast<long long>(from) - perRow; break;
        case VK_RIGHT: target = static_cast<long long>(from) + 1; break;
        case VK_DOWN: target = static_cast<long long>(from) + perRow; break;
        default: return -1;
    }
    return static_cast<int>(std::clamp<long long>(target, 0, count - 1));
}

int ThumbRowsPerLine(int clientWidth, int horizontalSpacing) {
    return horizontalSpacing > 0 ? std::max(1, clientWidth / horizontalSpacing) : 1;
}

int ThumbRowsPerPage(int clientWidth, int clientHeight, int horizontalSpacing, int verticalSpacing) {
    // Both divisions round down and stay at least 1; e.g. a 500x300 client with 100x120 spacing
    // gives 5 per line times 2 lines, which is 10 per page.
    int lines = verticalSpacing > 0 ? std::max(1, clientHeight / verticalSpacing) : 1;
    return ThumbRowsPerLine(clientWidth, horizontalSpacing) * lines;
}
