// Dropping files: the effect rules as a table, and the drop target fed with the shell's real data
// object for real files, handing the drop to a posted message.
#include "main-program/file-operations/drag_drop.h"

#include <gtest/gtest.h>
#include <ole2.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "common/posted_payload.h"
#include "main-program/file-operations/shell_data.h"
#include "tests/support/test_paths.h"

namespace {

// The browser takes drops as WM_BROWSER_DROP_FILES; here any private message does.
constexpr UINT WM_BROWSER_DROP_FILES = WM_APP + 45;
constexpr DWORD kBoth = DROPEFFECT_COPY | DROPEFFECT_MOVE;
constexpr DWORD N = DROPEFFECT_NONE, C = DROPEFFECT_COPY, M = DROPEFFECT_MOVE;

TEST(DropEffect, DecisionTable) {
    struct Case {
        const char* title;
        std::vector<std::wstring> files;
        std::wstring target;
        DWORD keys, allowed, expected;
    };
    const std::vector<std::wstring> onC{L"C:\\Фото\\a.jpg", L"C:\\Фото\\b.jpg"};
    const Case cases[] = {
        {"no files", {}, L"D:\\x", 0, kBoth, N},
        {"no target", onC, L"", 0, kBoth, N},
        {"own folder", onC, L"C:\\Фото", 0, kBoth, N},
        {"own folder, other case and a slash", onC, L"c:\\фото\\", MK_CONTROL, kBoth, N},
        {"onto a dragged folder", {L"C:\\Фото\\Альбом"}, L"C:\\Фото\\Альбом", 0, kBoth, N},
        {"same drive moves", onC, L"C:\\Другая", 0, kBoth, M},
        {"same drive, other letter case", onC, L"c:\\Другая", 0, kBoth, M},
        {"same drive with Ctrl copies", onC, L"C:\\Другая", MK_CONTROL, kBoth, C},
        {"other drive copies", onC, L"D:\\Другая", 0, kBoth, C},
        {"other drive with Shift moves", onC, L"D:\\Другая", MK_SHIFT, kBoth, M},
        {"Ctrl and Shift: Ctrl first", onC, L"D:\\Другая", MK_CONTROL | MK_SHIFT, kBoth, C},
        {"Ctrl but only move allowed: same drive", onC, L"C:\\Другая", MK_CONTROL, M, M},
        {"Ctrl but only move allowed: other drive", onC, L"D:\\Другая", MK_CONTROL, M, M},
        {"Shift but only copy allowed", onC, L"C:\\Другая", MK_SHIFT, C, C},
        {"network paths copy", {L"\\\\srv\\share\\a.jpg"}, L"\\\\srv\\share\\b", 0, kBoth, C},
        {"nothing allowed", onC, L"D:\\Другая", 0, N, N},
    };
    for (const Case& c : cases) EXPECT_EQ(DecideDropEffect(c.files, c.target, c.keys, c.allowed), c.expected) << c.title;
}

TEST(DropSourceObject, AnswersTheDragLoop) {
    DropSource* source = new DropSource();
    EXPECT_EQ(source->QueryContinueDrag(TRUE, MK_LBUTTON), DRAGDROP_S_CANCEL);
    EXPECT_EQ(source->QueryContinueDrag(FALSE, MK_LBUTTON), S_OK);
    EXPECT_EQ(source->QueryContinueDrag(FALSE, MK_RBUTTON | MK_CONTROL), S_OK);
    EXPECT_EQ(source->QueryContinueDrag(FALSE, MK_CONTROL), DRAGDROP_S_DROP);
    EXPECT_EQ(source->GiveFeedback(DROPEFFECT_MOVE), DRAGDROP_S_USEDEFAULTCURSORS);
    EXPECT_EQ(source->QueryInterface(IID_IDropSource, nullptr), E_POINTER);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(source->QueryInterface(IID_IDropTarget, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(source->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(source->Release(), 1u);
    EXPECT_EQ(source->Release(), 0u);
}

struct OleOn {
    OleOn() { OleInitialize(nullptr); }
    ~OleOn() { OleUninitialize(); }
};

TEST(DropTargetObject, DecidesWhileDraggingAndPostsTheDrop) {
    OleOn ole;
    TempFolder root;
    const std::wstring from = root / L"откуда", into = root / L"куда";
    CreateDirectoryW(from.c_str(), nullptr);
    CreateDirectoryW(into.c_str(), nullptr);
    const std::vector<std::wstring> files{from + L"\\a.jpg", from + L"\\b.jpg"};
    for (const auto& f : files) CloseHandle(CreateFileW(f.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    Microsoft::WRL::ComPtr<IDataObject> data = MakeDataObject(files);
    ASSERT_TRUE(data);

    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    // Left of x = 100 lies the files' own folder, right of it the other one.
    auto folderAt = [&](POINT p) { return p.x < 100 ? from : into; };
    DropTarget* target = new DropTarget(folderAt, PostDropTo(window, WM_BROWSER_DROP_FILES, folderAt));

    DWORD effect = kBoth;
    EXPECT_EQ(target->DragEnter(data.Get(), 0, POINTL{10, 10}, &effect), S_OK);
    EXPECT_EQ(effect, N);  // over the files' own folder
    effect = kBoth;
    target->DragOver(0, POINTL{200, 10}, &effect);
    EXPECT_EQ(effect, M);  // both folders lie on the same drive
    effect = C;
    target->DragOver(MK_SHIFT, POINTL{200, 10}, &effect);
    EXPECT_EQ(effect, C);  // the source allows copying only
    effect = kBoth;
    target->DragOver(MK_CONTROL, POINTL{200, 10}, &effect);
    EXPECT_EQ(effect, C);
    EXPECT_EQ(target->DragLeave(), S_OK);
    effect = kBoth;
    target->DragOver(MK_CONTROL, POINTL{200, 10}, &effect);
    EXPECT_EQ(effect, N);  // nothing is dragged after leaving

    // A drop onto the own folder posts nothing; a drop onto the other one posts the list.
    effect = kBoth;
    target->DragEnter(data.Get(), 0, POINTL{10, 10}, &effect);
    EXPECT_EQ(target->Drop(data.Get(), 0, POINTL{10, 10}, &effect), S_OK);
    EXPECT_EQ(effect, N);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, window, WM_BROWSER_DROP_FILES, WM_BROWSER_DROP_FILES, PM_NOREMOVE));
    effect = kBoth;
    target->DragEnter(data.Get(), MK_SHIFT, POINTL{300, 40}, &effect);
    EXPECT_EQ(target->Drop(data.Get(), MK_SHIFT, POINTL{300, 40}, &effect), S_OK);
    EXPECT_EQ(effect, M);
    // The drop returned without touching a file: the transfer waits for the message.
    for (const auto& f : files) EXPECT_NE(GetFileAttributesW(f.c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(PeekMessageW(&msg, window, WM_BROWSER_DROP_FILES, WM_BROWSER_DROP_FILES, PM_REMOVE));
    std::unique_ptr<DroppedFiles> dropped = TakeOwned<DroppedFiles>(msg.lParam);
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->files, files);
    EXPECT_EQ(dropped->effect, M);
    EXPECT_EQ(dropped->point.x, 300);
    EXPECT_EQ(dropped->point.y, 40);
    EXPECT_EQ(dropped->target, into);  // the folder under the point at the drop

    // A drop still queued when the window goes is freed by draining.
    effect = kBoth;
    target->Drop(data.Get(), 0, POINTL{300, 40}, &effect);
    target->Drop(data.Get(), 0, POINTL{300, 40}, &effect);
    EXPECT_EQ(DrainOwned<DroppedFiles>(window, WM_BROWSER_DROP_FILES), 2u);

    // No file-drop data: nothing to do.
    effect = kBoth;
    target->DragEnter(nullptr, 0, POINTL{300, 40}, &effect);
    EXPECT_EQ(effect, N);
    EXPECT_EQ(target->Release(), 0u);
    DestroyWindow(window);
}

}  // namespace
