#pragma once
// The replace dialog: asked by a paste or a drop when an incoming file would overwrite one that is
// already in the target folder. Both files side by side (the one in the folder now on the left),
// each with a preview, its size and date and marks for the larger and the newer, and five answers.
#include <windows.h>

#include <cstdint>
#include <string>

// The answers of ShowReplaceDialog.
enum ReplaceAnswer : int {
    kReplaceSkip = 0,        // keep the existing file, leave this one out
    kReplaceReplace = 1,     // replace the existing file
    kReplaceSkipAll = 2,     // skip this and every further conflict without asking
    kReplaceReplaceAll = 3,  // replace this and every further conflict without asking
    kReplaceCancel = 4,      // cancel the whole transfer
};

// Shows the dialog modally (owner disabled meanwhile) and returns the answer 0..4. Cancel (4) also
// when the window cannot be created, when the program quits meanwhile, and when another replace
// dialog is already open: only one asks at a time, and a second request touches nothing.
int ShowReplaceDialog(HWND owner, const std::wstring& existingPath, const std::wstring& incomingPath,
                      int remainingConflicts);

// What the description of one side tells.
struct ReplaceSideFacts {
    uint64_t size = 0;
    FILETIME time{};
    uint32_t width = 0;  // picture dimensions; 0 when it is no picture or they cannot be read
    uint32_t height = 0;
};
// Reads a file's size, last-write time and (for pictures) dimensions; what cannot be read stays 0.
ReplaceSideFacts ReadReplaceSideFacts(const std::wstring& path);

// "В папке уже есть файл «name»".
std::wstring ReplaceHeading(const std::wstring& existingPath);
// The hint under the heading; with more than one conflict left it names their number.
std::wstring ReplaceHint(int remainingConflicts);
// The description of one side compared with the other: size ("  · больше" when larger), date
// ("  · новее" when later), and "W × H" for a picture.
std::wstring DescribeReplaceSide(const ReplaceSideFacts& side, const ReplaceSideFacts& other);

// The size a preview of width x height takes in the 324 x 264 box: never enlarged, each side
// rounded and at least 1.
SIZE FitReplacePreview(uint32_t width, uint32_t height);
// Makes every pixel of a premultiplied 32-bit BGRA image (rows of `stride` bytes, top-down)
// opaque over a checkerboard of 8-pixel squares of grey 238 and grey 204 (204 where the square's
// row and column parities differ).
void CompositeOverCheckerboard(uint8_t* pixels, int width, int height, int stride);
