#pragma once
#include <string>

#include "common/loaded_image.h"

// The shell's thumbnail of a file (videos), size x size at most, thumbnail only (no icon), as a
// premultiplied picture. False when the shell has none.
bool ShellThumbnail(const std::wstring& path, int size, LoadedImage& out);
