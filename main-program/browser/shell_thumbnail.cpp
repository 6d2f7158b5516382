#include "main-program/browser/shell_thumbnail.h"

#include <windows.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <vector>

#include "common/handles.h"
#include "common/hresult_log.h"
#include "common/image_decoder.h"
#include "common/bitmap32.h"

using Microsoft::WRL::ComPtr;

namespace {

// Some shells ignore "thumbnail only" and hand out the file type's icon: that is no picture of
// the file, and the row's own card shows its type better. Asking for the icon alone tells them
// apart; a shell that honours the flag answers differently (or fails) and is taken at its word.
bool IsTheTypeIcon(IShellItemImageFactory* factory, int size, int width, int height, const std::vector<BYTE>& pixels) {
    ScopedBitmap icon;
    if (FAILED(factory->GetImage(SIZE{size, size}, SIIGBF_ICONONLY, icon.put())) || !icon) return false;
    int w = 0, h = 0;
    std::vector<BYTE> iconPixels;
    return ReadBitmapPixels(icon.get(), w, h, iconPixels) && w == width && h == height && iconPixels == pixels;
}

}  // namespace

bool ShellThumbnail(const std::wstring& path, int size, LoadedImage& out) {
    out = LoadedImage{};
    if (size < 1) return false;
    ComPtr<IShellItemImageFactory> factory;
    if (!LogIfFailed(SHCreateItemFromParsingName(path.c_str(), nullptr, IID_PPV_ARGS(&factory)),
                     L"SHCreateItemFromParsingName")) {
        return false;
    }
    ScopedBitmap image;
    if (FAILED(factory->GetImage(SIZE{size, size}, SIIGBF_THUMBNAILONLY, image.put())) || !image) {
        return false;
    }
    int width = 0, height = 0;
    std::vector<BYTE> pixels;
    if (!ReadBitmapPixels(image.get(), width, height, pixels)) return false;
    if (IsTheTypeIcon(factory.Get(), size, width, height, pixels)) return false;

    // Many thumbnails carry no alpha at all: then they are opaque. Otherwise premultiply.
    PremultiplyShellPixels(pixels);
    return PictureFromPixels(width, height, pixels, out);
}
