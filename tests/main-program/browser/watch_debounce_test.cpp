// The refresh rule after folder change notifications, fed with explicit tick counts: a browser
// stand-in runs the class millisecond by millisecond the way the window drives it (message,
// timer, refresh that may have to wait) and records when the folder is re-read.
#include "main-program/browser/watch_debounce.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Busy {  // the in-place editor is open (or a modal dialog is up) in [from, to)
    std::uint32_t from = 0;
    std::uint32_t to = 0;
};

struct Scenario {
    std::string name;
    std::vector<std::uint32_t> changes;  // ticks of change notifications, relative to the base
    std::uint32_t end = 0;               // simulate up to this relative tick
    std::vector<std::uint32_t> refreshes;  // relative ticks at which the folder is re-read
    Busy busy;
    std::uint32_t navigateAt = UINT32_MAX;  // a navigation at this relative tick
    std::uint32_t base = 1000;              // absolute tick of relative 0
};

// Changes every `step` ms in [from, to].
std::vector<std::uint32_t> Stream(std::uint32_t from, std::uint32_t to, std::uint32_t step) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t t = from; t <= to; t += step) out.push_back(t);
    return out;
}

// Drives the debounce like the browser window does and returns the relative ticks of the
// refreshes that actually read the folder.
std::vector<std::uint32_t> Simulate(const Scenario& s) {
    WatchDebounce debounce;
    std::vector<std::uint32_t> refreshed;
    auto refresh = [&](std::uint32_t rel) {
        const std::uint32_t now = s.base + rel;
        if (rel >= s.busy.from && rel < s.busy.to) {
            debounce.Postponed(now);
            return;
        }
        debounce.Refreshed();
        refreshed.push_back(rel);
    };
    std::size_t next = 0;
    for (std::uint32_t rel = 0; rel <= s.end; ++rel) {
        const std::uint32_t now = s.base + rel;
        if (rel == s.navigateAt) debounce.Reset();
        if (debounce.Due(now)) {
            debounce.OnTimer();
            refresh(rel);
        }
        while (next < s.changes.size() && s.changes[next] == rel) {
            ++next;
            if (debounce.OnChange(now) == WatchDebounce::Step::kRefreshNow) refresh(rel);
        }
    }
    return refreshed;
}

class DebounceScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(DebounceScenario, RefreshesAtTheExpectedTicks) {
    const Scenario& s = GetParam();
    EXPECT_EQ(Simulate(s), s.refreshes) << s.name;
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, DebounceScenario,
    ::testing::Values(
        // One file created: the list follows 350 ms later.
        Scenario{"single_change", {0}, 2000, {350}},
        // A second change within the quiet period pushes the refresh back.
        Scenario{"two_close_changes", {0, 200}, 2000, {550}},
        // Changes further apart than the quiet period each get their own refresh.
        Scenario{"two_separate_changes", {0, 400}, 2000, {350, 750}},
        // Continuous copying for 5 s: a refresh about every 1.5 s while it goes on, and one
        // 350 ms after the last change.
        Scenario{"five_second_stream", Stream(0, 5000, 100), 6000, {1500, 3100, 4700, 5350}},
        // A change exactly at the burst limit refreshes at once.
        Scenario{"change_at_limit", {0, 300, 600, 900, 1200, 1500}, 3000, {1500}},
        // One tick before the limit it only re-arms the timer.
        Scenario{"change_just_before_limit", {0, 300, 600, 900, 1200, 1499}, 3000, {1849}},
        // Changes just under the quiet period apart never let the timer fire; the limit does.
        Scenario{"stream_just_under_quiet", Stream(0, 2100, 349), 3000, {1745, 2444}},
        // While the name editor is open the refresh retries every 350 ms and runs after it closes.
        Scenario{"editor_open", {0}, 3000, {1050}, Busy{0, 1000}},
        // A change during a postponed burst past its limit tries at once, waits again, and
        // refreshes at the next retry after the editor closed.
        Scenario{"editor_open_long_burst", {0, 1600}, 4000, {2300}, Busy{0, 2000}},
        // Navigating away forgets the pending refresh; later changes start afresh.
        Scenario{"navigation_cancels", {0, 500}, 2000, {850}, Busy{}, 100},
        // The tick counter wraps in the middle of a burst.
        Scenario{"tick_wrap", Stream(0, 2000, 100), 3000, {1500, 2350}, Busy{}, UINT32_MAX,
                 0xFFFFFF00u}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

TEST(WatchDebounce, StateFollowsTheBurst) {
    WatchDebounce d;
    EXPECT_FALSE(d.InBurst());
    EXPECT_FALSE(d.TimerArmed());
    EXPECT_FALSE(d.Due(5000));

    EXPECT_EQ(d.OnChange(100), WatchDebounce::Step::kArmTimer);
    EXPECT_TRUE(d.InBurst());
    EXPECT_EQ(d.BurstStart(), 100u);
    EXPECT_TRUE(d.TimerArmed());
    EXPECT_EQ(d.TimerArmedAt(), 100u);
    EXPECT_FALSE(d.Due(449));
    EXPECT_TRUE(d.Due(450));

    // Later changes in the burst move the timer, never the burst's start.
    EXPECT_EQ(d.OnChange(300), WatchDebounce::Step::kArmTimer);
    EXPECT_EQ(d.BurstStart(), 100u);
    EXPECT_FALSE(d.Due(649));
    EXPECT_TRUE(d.Due(650));

    // Past the limit the refresh is due at once and no timer stays behind.
    EXPECT_EQ(d.OnChange(1600), WatchDebounce::Step::kRefreshNow);
    EXPECT_FALSE(d.TimerArmed());
    EXPECT_TRUE(d.InBurst());  // until the refresh has run
    d.Refreshed();
    EXPECT_FALSE(d.InBurst());

    // A postponed refresh keeps the burst and arms the timer again.
    d.OnChange(2000);
    d.OnTimer();
    EXPECT_FALSE(d.TimerArmed());
    d.Postponed(2350);
    EXPECT_TRUE(d.InBurst());
    EXPECT_TRUE(d.Due(2700));

    d.Reset();
    EXPECT_FALSE(d.InBurst());
    EXPECT_FALSE(d.TimerArmed());
    EXPECT_FALSE(d.Due(10000));
}

}  // namespace
