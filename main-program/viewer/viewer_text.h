#pragma once
// The viewer's title and status bar texts, built from plain values.
#include <array>
#include <cstdint>
#include <string>

// "b.jpg  [2/3] — ZAV Glimra"; the position appears once the list holds at least two pictures.
std::wstring ViewerTitle(const std::wstring& fileName, bool listBuilt, size_t position, size_t count);
// "2/3  b.jpg" once the list is built and non-empty, else just the name.
std::wstring StatusPositionText(const std::wstring& fileName, bool listBuilt, size_t position, size_t count);
// "%u × %u", empty while the size is unknown.
std::wstring StatusSizeText(uint32_t width, uint32_t height);
// The zoom as a whole percentage, rounded half up: "36 %".
std::wstring StatusZoomText(float effectiveScale);
// Right edges of the four status parts for a status bar of the given width.
std::array<int, 4> StatusPartEdges(int width);
