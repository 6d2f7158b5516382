// The scoped owners: what get, reset, release, put and moving do, checked with a counting kind,
// and for each real kind that the system really frees the handle when its owner goes.
#include "common/handles.h"

#include <commctrl.h>
#include <commoncontrols.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/com_init.h"
#include "tests/support/test_paths.h"

namespace {

// A kind whose handles are small numbers and whose "close" is recorded.
std::vector<int> g_closed;

struct CountedTraits {
    using Handle = int;
    static bool IsValid(int h) noexcept { return h > 0; }  // 0 and -1 are "no handle"
    static void Close(int h) noexcept { g_closed.push_back(h); }
};
using ScopedCounted = ScopedOwner<CountedTraits>;

class ScopedOwnerTest : public ::testing::Test {
protected:
    void SetUp() override { g_closed.clear(); }
};

}  // namespace

// An owner of a valid handle closes it exactly once on scope exit, and empty owners close nothing.
TEST_F(ScopedOwnerTest, ClosesItsHandleOnceWhenItGoes) {
    {
        ScopedCounted owner(7);
        EXPECT_TRUE(owner);
        EXPECT_EQ(owner.get(), 7);
        EXPECT_TRUE(g_closed.empty());
    }
    // After the first scope the vector holds a single 7, which shows one close and not two.
    EXPECT_EQ(g_closed, std::vector<int>{7});
    {
        ScopedCounted empty;
        EXPECT_FALSE(empty);
        ScopedCounted refused(-1);  // what some functions answer for "no handle"
        EXPECT_FALSE(refused);
    }
    EXPECT_EQ(g_closed, std::vector<int>{7}) << "an empty owner closed something";
}

// reset should close the old handle only when the new one differs, and reset() with no argument
// should leave the owner empty.
TEST_F(ScopedOwnerTest, ResetClosesTheOldHandleAndTakesTheNew) {
    ScopedCounted owner(1);
    owner.reset(2);
    EXPECT_EQ(g_closed, std::vector<int>{1});
    EXPECT_EQ(owner.get(), 2);
    owner.reset(2);  // the same handle again: still held, not closed
    EXPECT_EQ(g_closed, std::vector<int>{1});
    EXPECT_TRUE(owner);
    // With no argument, reset closes 2 and stores the empty value, so the close order becomes {1,
    // 2}.
    owner.reset();
    EXPECT_EQ(g_closed, (std::vector<int>{1, 2}));
    EXPECT_FALSE(owner);
    // The test expects get() on an empty owner of this kind to return 0.
    EXPECT_EQ(owner.get(), 0);
}

TEST_F(ScopedOwnerTest, ReleaseGivesTheHandleUpWithoutClosingIt) {
    int released = 0;
    {
        ScopedCounted owner(5);
        // release hands 5 back and empties the owner, so the closing brace closes nothing; from
        // here the caller alone owns 5.
        released = owner.release();
        EXPECT_FALSE(owner);
        EXPECT_EQ(owner.get(), 0);
    }
    EXPECT_EQ(released, 5);
    EXPECT_TRUE(g_closed.empty());
}

TEST_F(ScopedOwnerTest, PutClosesWhatIsHeldAndReceivesANewHandle) {
    ScopedCounted owner(3);
    // put closes the held 3 before anything is written, which g_closed shows at once; it then
    // returns a pointer into the owner's own storage.
    int* slot = owner.put();
    EXPECT_EQ(g_closed, std::vector<int>{3});
    *slot = 4;  // as a function with an out-parameter would
    // Writing through the slot is enough for the owner to hold 4; it is closed when owner goes,
    // and the next SetUp clears that record.
    EXPECT_EQ(owner.get(), 4);
}

TEST_F(ScopedOwnerTest, MovingHandsTheHandleOverAndClosesItOnce) {
    {
        ScopedCounted a(1);
        ScopedCounted b(std::move(a));
        EXPECT_FALSE(a);
        EXPECT_EQ(b.get(), 1);
        ScopedCounted c(2);
        c = std::move(b);  // c's own handle closes now
        EXPECT_EQ(g_closed, std::vector<int>{2});
        EXPECT_EQ(c.get(), 1);
        ScopedCounted& self = c;
        c = std::move(self);  // moving onto itself keeps the handle
        EXPECT_EQ(c.get(), 1);
        EXPECT_EQ(g_closed, std::vector<int>{2});
    }
    // At scope end only c holds a handle; a and b were emptied by the moves, so the whole record
    // reads {2, 1}.
    EXPECT_EQ(g_closed, (std::vector<int>{2, 1}));
    // Copying is rejected at compile time, since two copies would both close the same handle.
    static_assert(!std::is_copy_constructible_v<ScopedCounted> && !std::is_copy_assignable_v<ScopedCounted>);
    static_assert(!std::is_copy_constructible_v<ScopedWindowDC> && !std::is_copy_constructible_v<ScopedSelectObject>);
    static_assert(!std::is_convertible_v<ScopedCounted, bool>, "operator bool must be explicit");
}

// ---------------------------------------------------------------------------------------------
// The real kinds

TEST(ScopedGdiObject, EachKindIsDeletedWhenItsOwnerGoes) {
    // A negative lfHeight asks GDI for a character height of 12 units rather than a cell height.
    LOGFONTW lf{};
    lf.lfHeight = -12;
    // lstrcpynW truncates to LF_FACESIZE characters including the terminator, so the face name
    // cannot overrun the array.
    lstrcpynW(lf.lfFaceName, L"Tahoma", LF_FACESIZE);
    // The font lambda captures lf by reference, so lf must stay alive for as long as cases is
    // used, and it does.
    const std::vector<std::pair<const char*, std::function<HGDIOBJ()>>> cases = {
        {"font", [&] { return HGDIOBJ(CreateFontIndirectW(&lf)); }},
        {"brush", [] { return HGDIOBJ(CreateSolidBrush(RGB(1, 2, 3))); }},
        {"pen", [] { return HGDIOBJ(CreatePen(PS_SOLID, 1, RGB(1, 2, 3))); }},
        {"bitmap", [] { return HGDIOBJ(CreateBitmap(8, 8, 1, 32, nullptr)); }},
        {"region", [] { return HGDIOBJ(CreateRectRgn(0, 0, 5, 5)); }},
    };
    for (const auto& [kind, make] : cases) {
        SCOPED_TRACE(kind);
        HGDIOBJ handle = make();
        ASSERT_NE(handle, nullptr);
        // GetObjectType answers 0 for a handle that is not a live GDI object. A nonzero type
        // before the scope is therefore what makes the 0 after it mean that the owner deleted the
        // object.
        const DWORD type = GetObjectType(handle);
        ASSERT_NE(type, 0u);
        {
            // The owner type is chosen from the type the system reports, not from the case name,
            // so a factory that returned an unexpected kind ends in the default branch.
            switch (type) {
                case OBJ_FONT: { ScopedFont owner(static_cast<HFONT>(handle)); EXPECT_TRUE(owner); break; }
                case OBJ_BRUSH: { ScopedBrush owner(static_cast<HBRUSH>(handle)); EXPECT_TRUE(owner); break; }
                case OBJ_PEN: { ScopedPen owner(static_cast<HPEN>(handle)); EXPECT_TRUE(owner); break; }
                case OBJ_BITMAP: { ScopedBitmap owner(static_cast<HBITMAP>(handle)); EXPECT_TRUE(owner); break; }
                case OBJ_REGION: { ScopedRegion owner(static_cast<HRGN>(handle)); EXPECT_TRUE(owner); break; }
                default: FAIL() << "unexpected object type " << type;
            }
        }
        EXPECT_EQ(GetObjectType(handle), 0u) << "the object outlived its owner";
    }
}

TEST(ScopedGdiObject, ManyOwnersLeaveTheProcessGdiCountWhereItWas) {
    // GetGuiResources gives this process's count of live GDI objects, read before, during and
    // after the owners exist.
    const DWORD before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    std::vector<HBRUSH> handles;
    {
        std::vector<ScopedBrush> brushes;
        // Growing the vector moves the owners already in it, so this loop also puts many owners
        // through the move path.
        for (int i = 0; i < 64; ++i) brushes.emplace_back(CreateSolidBrush(RGB(i, i, i)));
        for (const ScopedBrush& b : brushes) handles.push_back(b.get());
        const DWORD during = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
        if (during > before) {  // where the runtime keeps the count
            EXPECT_GE(during, before + 64);
        }
    }
    // Destroying the vector must have deleted all 64 brushes, each checked by its saved handle
    // value.
    for (HBRUSH h : handles) EXPECT_EQ(GetObjectType(h), 0u);
    const DWORD after = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    // A starting count of 0 is taken to mean the count is not kept, and then the after-count is
    // not compared.
    if (before != 0) {
        EXPECT_LE(after, before);
    }
}

TEST(ScopedMemoryDC, DeletesTheDeviceContext) {
    HDC dc = nullptr;
    {
        // CreateCompatibleDC with a null DC makes a memory DC compatible with the screen.
        ScopedMemoryDC owner(CreateCompatibleDC(nullptr));
        ASSERT_TRUE(owner);
        dc = owner.get();
        EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
    }
    EXPECT_EQ(GetObjectType(dc), 0u);
}

TEST(ScopedSelectObject, PutsBackWhatWasSelectedBefore) {
    ScopedMemoryDC dc(CreateCompatibleDC(nullptr));
    ASSERT_TRUE(dc);
    // The bitmap and font are declared after dc, so they are destroyed before it. By then the test
    // has put the originals back, so neither is still selected when it is deleted.
    ScopedBitmap bitmap(CreateCompatibleBitmap(dc.get(), 4, 4));
    ScopedFont font(CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma"));
    ASSERT_TRUE(bitmap && font);
    const HGDIOBJ originalBitmap = GetCurrentObject(dc.get(), OBJ_BITMAP);
    const HGDIOBJ originalFont = GetCurrentObject(dc.get(), OBJ_FONT);
    {
        // These are destroyed in reverse order, so the font is put back before the bitmap.
        ScopedSelectObject selectedBitmap(dc.get(), bitmap.get());
        ScopedSelectObject selectedFont(dc.get(), font.get());
        EXPECT_TRUE(selectedBitmap && selectedFont);
        // get() returns what SelectObject replaced, which is the object to restore, not the one
        // just selected.
        EXPECT_EQ(selectedBitmap.get(), originalBitmap);
        EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BITMAP), bitmap.get());
        EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_FONT), font.get());
        selectedFont.reset();  // early, then not again at the end of the scope
        EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_FONT), originalFont);
        EXPECT_FALSE(selectedFont);
    }
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BITMAP), originalBitmap);
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_FONT), originalFont);

    // Released: the selection stays, and the caller puts the old object back.
    HGDIOBJ previous = nullptr;
    {
        ScopedSelectObject selected(dc.get(), font.get());
        // release returns the replaced font and leaves the new font selected, so the closing brace
        // restores nothing.
        previous = selected.release();
    }
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_FONT), font.get());
    EXPECT_EQ(previous, originalFont);
    // The original font goes back by hand so that the move case below starts from originalFont.
    SelectObject(dc.get(), previous);

    // Moved: put back once, by the owner it moved to.
    {
        // outer starts empty. After the move, inner's destruction must leave the font selected,
        // and outer's destruction at its own brace must restore originalFont.
        ScopedSelectObject outer;
        {
            ScopedSelectObject inner(dc.get(), font.get());
            outer = std::move(inner);
        }
        EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_FONT), font.get()) << "the moved-from owner put it back";
    }
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_FONT), originalFont);

    // A selection that did not happen holds nothing.
    ScopedSelectObject none(nullptr, font.get());
    // With a null DC the selection fails, so the owner has nothing to put back and tests false.
    EXPECT_FALSE(none);
}

TEST(ScopedWindowDC, GivesTheWindowsDeviceContextBack) {
    // STATIC is a predefined window class, and without WS_VISIBLE the popup is never shown.
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    HDC dc = nullptr;
    {
        ScopedWindowDC owner(window);
        ASSERT_TRUE(owner);
        dc = owner.get();
        // context() gives the window the DC came from, which ReleaseDC needs together with the DC.
        EXPECT_EQ(owner.context(), window);
        EXPECT_EQ(WindowFromDC(dc), window);
        ScopedWindowDC moved(std::move(owner));
        EXPECT_FALSE(owner);
        EXPECT_EQ(moved.get(), dc);
    }
    // Given back: a second release finds nothing to give back.
    EXPECT_EQ(ReleaseDC(window, dc), 0);
    {
        // ReleaseDC answers 1 when it gave the DC back and 0 when there was nothing to give. The 0
        // above and the 1 below together show who returned the DC.
        ScopedWindowDC owner(window);
        HDC kept = owner.release();
        EXPECT_FALSE(owner);
        EXPECT_EQ(ReleaseDC(window, kept), 1) << "release gave the DC back already";
    }
    // The window is destroyed only after both of its DCs have been given back.
    DestroyWindow(window);
}

TEST(ScopedImageList, DestroysTheImageList) {
    // An image list is a COM object: a reference of our own shows when the owner lets go.
    using QueryInterface = HRESULT(WINAPI*)(HIMAGELIST, REFIID, void**);
    // HIMAGELIST_QueryInterface is looked up by name in the comctl32 module already loaded by this
    // process.
    auto query = reinterpret_cast<QueryInterface>(
        GetProcAddress(GetModuleHandleW(L"comctl32.dll"), "HIMAGELIST_QueryInterface"));
    ASSERT_NE(query, nullptr);
    IImageList* list = nullptr;
    {
        // The list holds 16 by 16 images at 32 bits per pixel, with room for 1 image and growth of
        // 1.
        ScopedImageList owner(ImageList_Create(16, 16, ILC_COLOR32, 1, 1));
        ASSERT_TRUE(owner);
        // A successful query adds a reference of its own, kept in list after the owner is gone.
        ASSERT_TRUE(SUCCEEDED(query(owner.get(), IID_PPV_ARGS(&list))));
    }
    // The owner's reference is gone: ours was the last.
    ASSERT_NE(list, nullptr);
    // Release returns the new reference count, so 0 means the owner dropped its reference and this
    // one was last.
    EXPECT_EQ(list->Release(), 0u);
}

TEST(ScopedMenu, DestroysTheMenu) {
    HMENU menu = nullptr;
    {
        ScopedMenu owner(CreatePopupMenu());
        ASSERT_TRUE(owner);
        menu = owner.get();
        EXPECT_TRUE(IsMenu(menu));
    }
    EXPECT_FALSE(IsMenu(menu));
}

TEST(ScopedIcon, DestroysTheIcon) {
    // Each mask is 32 rows of 4 bytes, one bit per pixel for a 32-pixel width at 1 plane and 1 bit
    // per pixel.
    const BYTE andMask[32 * 4] = {};
    BYTE xorMask[32 * 4];
    std::fill(std::begin(xorMask), std::end(xorMask), BYTE{0xFF});
    HICON icon = nullptr;
    {
        ScopedIcon owner(CreateIcon(GetModuleHandleW(nullptr), 32, 32, 1, 1, andMask, xorMask));
        ASSERT_TRUE(owner);
        icon = owner.get();
        ICONINFO info{};
        // GetIconInfo hands back copies of the icon's bitmaps that the caller must delete, which
        // is why the next two lines delete them.
        ASSERT_TRUE(GetIconInfo(icon, &info));
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
    ICONINFO info{};
    // GetIconInfo fails once the icon has been destroyed.
    EXPECT_FALSE(GetIconInfo(icon, &info));
}

TEST(ScopedHandle, ClosesTheKernelHandleAndTakesFailedOpensAsEmpty) {
    HANDLE event = nullptr;
    {
        ScopedHandle owner(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        ASSERT_TRUE(owner);
        event = owner.get();
        DWORD flags = 0;
        // GetHandleInformation succeeds only while the handle is open in this process.
        EXPECT_TRUE(GetHandleInformation(event, &flags));
    }
    DWORD flags = 0;
    EXPECT_FALSE(GetHandleInformation(event, &flags)) << "the event outlived its owner";

    const TempFolder dir;
    // A failed CreateFileW returns INVALID_HANDLE_VALUE, not null. The owner is expected to keep
    // that value and still test false.
    ScopedHandle missing(CreateFileW((dir / L"missing.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ(missing.get(), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(missing);

    // A file written through an owner can be deleted once the owner is gone: nothing holds it.
    const std::wstring path = dir / L"written.bin";
    {
        ScopedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file.get(), "abc", 3, &written, nullptr));
        // Opened without sharing: nobody else gets in while it is held.
        ScopedHandle second(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        // The first open used share mode 0, so this read open fails even though it offers read
        // sharing.
        EXPECT_FALSE(second);
    }
    // With the writer closed, an exclusive open succeeds, which shows the owner really closed the
    // file.
    ScopedHandle reopened(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(reopened);
}

TEST(ScopedFindHandle, EndsTheSearchAndTakesNoMatchAsEmpty) {
    const TempFolder dir;
    {
        // This creates an empty one.txt, closed at the brace, so the search below has exactly one
        // match.
        ScopedHandle file(CreateFileW((dir / L"one.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file);
    }
    WIN32_FIND_DATAW data{};
    {
        ScopedFindHandle find(FindFirstFileW((dir / L"*.txt").c_str(), &data));
        ASSERT_TRUE(find);
        EXPECT_STREQ(data.cFileName, L"one.txt");
        // FindNextFileW fails because one.txt is the only match.
        EXPECT_FALSE(FindNextFileW(find.get(), &data));
    }
    // A pattern with no match gives INVALID_HANDLE_VALUE, which this kind also treats as empty.
    ScopedFindHandle none(FindFirstFileW((dir / L"*.none").c_str(), &data));
    EXPECT_FALSE(none);
    EXPECT_EQ(none.get(), INVALID_HANDLE_VALUE);
}

TEST(ScopedRegKey, ClosesTheKey) {
    // A key of its own beside the programs' keys (not under them: a key made here must not
    // change how theirs are made).
    const wchar_t* kTestKey = L"Software\\ZAV-handles-test";
    HKEY key = nullptr;
    {
        ScopedRegKey owner;
        // owner.put() receives the key from RegCreateKeyExW through its out-parameter, as a
        // function with one would use it.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kTestKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, owner.put(), nullptr),
                  ERROR_SUCCESS);
        ASSERT_TRUE(owner);
        key = owner.get();
        DWORD values = 99;
        EXPECT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                                   nullptr, nullptr, nullptr),
                  ERROR_SUCCESS);
    }
    DWORD values = 0;
    // After the owner closes the key, the same handle value is refused with ERROR_INVALID_HANDLE.
    EXPECT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_INVALID_HANDLE);
    // The key has no subkeys, so RegDeleteKeyW can remove it and the test leaves nothing behind.
    RegDeleteKeyW(HKEY_CURRENT_USER, kTestKey);
}

TEST(ScopedCoTaskMem, FreesWhatTheTaskAllocatorGave) {
    IMalloc* allocator = nullptr;
    // The first argument to CoGetMalloc must be 1, which selects the task allocator.
    ASSERT_TRUE(SUCCEEDED(CoGetMalloc(1, &allocator)));
    void* block = nullptr;
    {
        // 4096 bytes gives room for 2048 wchar_t.
        ScopedCoTaskMem<wchar_t> text(static_cast<wchar_t*>(CoTaskMemAlloc(4096)));
        ASSERT_TRUE(text);
        block = text.get();
        // DidAlloc answers 1 for a block this allocator gave out and 0 for one it did not.
        EXPECT_EQ(allocator->DidAlloc(block), 1);
    }
    EXPECT_EQ(allocator->DidAlloc(block), 0) << "the block outlived its owner";
    // This drops the reference that CoGetMalloc added.
    allocator->Release();
}

namespace {

// Runs the body on a thread of its own, so that the COM state of the test's thread is not touched.
void OnFreshThread(const std::function<void()>& body) { std::thread(body).join(); }

// A successful apartment query is taken to mean that COM is set up on the calling thread.
bool ComInitialisedHere() {
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    return SUCCEEDED(CoGetApartmentType(&type, &qualifier));
}

}  // namespace

TEST(ScopedCoInitialize, ComLastsForTheScopeAndARefusedModelHoldsNothing) {
    OnFreshThread([] {
        EXPECT_FALSE(ComInitialisedHere());
        {
            ScopedCoInitialize com(COINIT_APARTMENTTHREADED);
            EXPECT_TRUE(com);
            EXPECT_TRUE(ComInitialisedHere());
            {
                // This thread is already apartment-threaded, so asking for multithreaded fails
                // with RPC_E_CHANGED_MODE. The owner keeps that result in get() and tests false.
                ScopedCoInitialize other(COINIT_MULTITHREADED);
                EXPECT_FALSE(other);
                EXPECT_EQ(other.get(), RPC_E_CHANGED_MODE);
            }
            // A refused initialisation must not be balanced by CoUninitialize, or it would end the
            // outer owner's COM.
            EXPECT_TRUE(ComInitialisedHere()) << "a refused initialisation uninitialised COM";
            // reset uninitialises at once, so COM is gone before the scope ends.
            com.reset();
            EXPECT_FALSE(com);
            EXPECT_FALSE(ComInitialisedHere());
        }
        EXPECT_FALSE(ComInitialisedHere());
    });
}

TEST(ScopedComInit, EndsComAtTheEndOfTheScope) {
    OnFreshThread([] {
        {
            // Multithreaded is accepted here because the fresh thread has no COM yet.
            ScopedComInit com(COINIT_MULTITHREADED);
            EXPECT_TRUE(com);
            EXPECT_TRUE(ComInitialisedHere());
        }
        EXPECT_FALSE(ComInitialisedHere());
    });
}

TEST(ScopedOleInit, OleLastsForTheScope) {
    OnFreshThread([] {
        {
            ScopedOleInit ole;
            EXPECT_TRUE(ole);
            EXPECT_TRUE(ComInitialisedHere());
            // OLE is up: the clipboard's data object can be asked for.
            IDataObject* data = nullptr;
            // OleGetClipboard can fail, for instance while another process holds the clipboard, so
            // the object is released only when one was returned.
            if (SUCCEEDED(OleGetClipboard(&data)) && data) data->Release();
        }
        EXPECT_FALSE(ComInitialisedHere());
    });
}
