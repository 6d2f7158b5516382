// Heap objects handed to windows with posted messages: freed by the window that takes them, by
// the sender when the post fails, and by the drain of a window being destroyed.
#include "common/posted_payload.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Two separate message ids, so a drain of one can be shown to leave the other's payloads queued.
constexpr UINT kResult = WM_APP + 7;
constexpr UINT kOtherResult = WM_APP + 8;

// A payload that counts the live objects of its kind.
struct Counted {
    // Constructors add one and destructors take one away, so the fixture can compare this count
    // with its value at SetUp and catch both leaks and double frees; `inline` gives one shared
    // counter.
    static inline int live = 0;
    int value = 0;
    explicit Counted(int v) : value(v) { ++live; }
    ~Counted() { --live; }
    // Copying is deleted so each payload is exactly one counted object and cannot be counted
    // twice.
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
};

// A window that takes its results over, keeps their values, and drains what is still queued
// when it is destroyed.
struct Receiver {
    HWND hwnd = nullptr;
    // Values in the order the window took them; -1 is recorded when TakeOwned hands back an empty
    // pointer.
    std::vector<int> taken;
    // One test switches this off to show what is lost without the drain.
    bool drainOnDestroy = true;
    // Sum of both drains run at WM_DESTROY.
    size_t drainedAtDestroy = 0;
};

LRESULT CALLBACK ReceiverProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The Receiver pointer comes in as the create parameter and is stored here; messages that
    // arrive before this one find no pointer and go straight to DefWindowProcW.
    if (msg == WM_NCCREATE) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    }
    auto* receiver = reinterpret_cast<Receiver*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (receiver) {
        switch (msg) {
            case kResult:
            case kOtherResult: {
                // The unique_ptr frees the payload when this block ends, whether or not its value
                // is used.
                std::unique_ptr<Counted> result = TakeOwned<Counted>(lParam);
                receiver->taken.push_back(result ? result->value : -1);
                return 0;
            }
            case WM_DESTROY:
                // The drain runs here because messages still queued for a destroyed window are
                // discarded by the system, and their payloads would never be freed.
                if (receiver->drainOnDestroy) {
                    receiver->drainedAtDestroy =
                        DrainOwned<Counted>(hwnd, kResult) + DrainOwned<Counted>(hwnd, kOtherResult);
                }
                return 0;
            default:
                break;
        }
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND CreateReceiver(Receiver& receiver) {
    // A function-local static registers the class once per process; a failed registration is
    // remembered, and every later call returns null.
    static const bool registered = [] {
        WNDCLASSEXW wc{sizeof(wc)};
        wc.lpfnWndProc = ReceiverProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ZAVPostedPayloadTest";
        return RegisterClassExW(&wc) != 0;
    }();
    if (!registered) return nullptr;
    // A message-only window (HWND_MESSAGE) receives posted messages without being shown; the
    // Receiver goes in as lpCreateParams for WM_NCCREATE to pick up.
    receiver.hwnd = CreateWindowExW(0, L"ZAVPostedPayloadTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    GetModuleHandleW(nullptr), &receiver);
    return receiver.hwnd;
}

// Removes and dispatches everything on the calling thread's queue. Posts from worker threads to
// this window also land there, because the window belongs to the test thread.
void DispatchAll() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

class PostedPayloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Leftover messages from earlier tests are dispatched first, so their payloads are freed
        // before the baseline is taken.
        DispatchAll();
        before_ = Counted::live;
        ASSERT_NE(CreateReceiver(receiver_), nullptr);
    }
    void TearDown() override {
        // A window still alive is destroyed here, which runs the WM_DESTROY drain before the leak
        // check.
        if (IsWindow(receiver_.hwnd)) DestroyWindow(receiver_.hwnd);
        DispatchAll();
        EXPECT_EQ(Counted::live, before_) << "a payload was left behind";
    }

    Receiver receiver_;
    int before_ = 0;
};

bool Queued(HWND window, UINT message) {
    MSG msg;
    // PM_NOREMOVE only looks, so a later DispatchAll still delivers what is found.
    return PeekMessageW(&msg, window, message, message, PM_NOREMOVE) != FALSE;
}

}  // namespace

TEST_F(PostedPayloadTest, TheReceivingWindowTakesThePayloadOverAndFreesIt) {
    ASSERT_TRUE(PostOwned(receiver_.hwnd, kResult, std::make_unique<Counted>(41)));
    EXPECT_EQ(Counted::live, before_ + 1) << "the payload must live until the window takes it";
    DispatchAll();
    EXPECT_EQ(receiver_.taken, std::vector<int>{41});
    EXPECT_EQ(Counted::live, before_);
}

TEST_F(PostedPayloadTest, APostToAWindowThatIsGoneFreesThePayloadAtOnce) {
    const HWND gone = receiver_.hwnd;
    // The window is destroyed before the post, so PostOwned must report failure and free the
    // payload itself.
    DestroyWindow(gone);
    ASSERT_FALSE(IsWindow(gone));
    EXPECT_FALSE(PostOwned(gone, kResult, std::make_unique<Counted>(1)));
    EXPECT_EQ(Counted::live, before_);
    // The same from a worker thread, the way the pools post.
    bool posted = true;
    // join() comes before the checks, so the worker's post and its freeing have finished.
    std::thread([&] { posted = PostOwned(gone, kResult, std::make_unique<Counted>(2)); }).join();
    EXPECT_FALSE(posted);
    EXPECT_EQ(Counted::live, before_);
}

TEST_F(PostedPayloadTest, DrainFreesTheQueuedPayloadsOfOneMessageAndLeavesTheOthers) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(PostOwned(receiver_.hwnd, kResult, std::make_unique<Counted>(i)));
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(PostOwned(receiver_.hwnd, kOtherResult, std::make_unique<Counted>(10 + i)));
    // An unrelated message, to show that the drain filters by message id.
    ASSERT_TRUE(PostMessageW(receiver_.hwnd, WM_NULL, 0, 0));
    ASSERT_EQ(Counted::live, before_ + 5);

    EXPECT_EQ(DrainOwned<Counted>(receiver_.hwnd, kResult), 3u);
    EXPECT_EQ(Counted::live, before_ + 2);
    EXPECT_FALSE(Queued(receiver_.hwnd, kResult));
    EXPECT_TRUE(Queued(receiver_.hwnd, kOtherResult));
    EXPECT_TRUE(Queued(receiver_.hwnd, WM_NULL));
    // A second drain finds nothing and returns zero.
    EXPECT_EQ(DrainOwned<Counted>(receiver_.hwnd, kResult), 0u);

    DispatchAll();  // the rest still reaches the window
    EXPECT_EQ(receiver_.taken, (std::vector<int>{10, 11}));
    EXPECT_EQ(Counted::live, before_);
}

TEST_F(PostedPayloadTest, AWindowDestroyedWithQueuedResultsFreesThemAll) {
    // Workers post while the window is busy elsewhere.
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([this, w] {
            for (int i = 0; i < 25; ++i) {
                // 4 workers × 25 posts = 100 payloads: even i go to kResult and odd i to
                // kOtherResult, 50 of each.
                PostOwned(receiver_.hwnd, (i % 2) ? kOtherResult : kResult, std::make_unique<Counted>(w * 100 + i));
            }
        });
    }
    for (std::thread& t : workers) t.join();
    ASSERT_EQ(Counted::live, before_ + 100);
    // DestroyWindow sends WM_DESTROY synchronously, so the drain has finished when it returns.
    // Nothing was dispatched, so taken stays empty.
    DestroyWindow(receiver_.hwnd);
    EXPECT_EQ(receiver_.drainedAtDestroy, 100u);
    EXPECT_EQ(Counted::live, before_);
    EXPECT_TRUE(receiver_.taken.empty());
}

TEST_F(PostedPayloadTest, WithoutTheDrainTheQueuedPayloadsWouldBeLost) {
    // What the drain guards against: the system throws away a destroyed window's messages.
    receiver_.drainOnDestroy = false;
    ASSERT_TRUE(PostOwned(receiver_.hwnd, kResult, std::make_unique<Counted>(1)));
    MSG msg{};
    // Only the lParam pointer is copied out, so the test can free the payload itself after the
    // system drops the message.
    ASSERT_TRUE(PeekMessageW(&msg, receiver_.hwnd, kResult, kResult, PM_NOREMOVE));
    const LPARAM payload = msg.lParam;
    DestroyWindow(receiver_.hwnd);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, kResult, kResult, PM_NOREMOVE));
    EXPECT_EQ(Counted::live, before_ + 1) << "leaked, as expected without a drain";
    TakeOwned<Counted>(payload);  // the test frees it itself
}
