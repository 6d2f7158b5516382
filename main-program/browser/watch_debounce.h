#pragma once
// When to refresh the shown folder after change notifications. A copy of many files would
// otherwise re-read the folder once per file: the refresh waits until changes have been quiet for
// kQuietMs, but never lets a burst go longer than about kBurstLimitMs without one.
//
// Plain state driven by tick counts (GetTickCount values; differences are taken modulo 2^32, so
// the wrap after 49.7 days does no harm). The class also keeps the state of the window's refresh
// timer, so that the window only has to mirror it:
//   folder-changed message:  OnChange(now) -> kArmTimer: (re)start the timer with kQuietMs;
//                                             kRefreshNow: stop the timer, refresh at once.
//   refresh timer fired:     OnTimer(), stop the timer, refresh.
//   refresh done:            Refreshed().
//   refresh had to wait (in-place editor open, modal dialog up):
//                            Postponed(now), restart the timer with kQuietMs.
//   navigation:              Reset(), stop the timer.
#include <cstdint>

class WatchDebounce {
public:
    static constexpr std::uint32_t kQuietMs = 350;
    static constexpr std::uint32_t kBurstLimitMs = 1500;

    enum class Step { kArmTimer, kRefreshNow };

    // A change notification at tick `now`. The first one starts a burst; within kBurstLimitMs of
    // the burst's start the timer is (re)armed, after that the refresh is due at once.
    Step OnChange(std::uint32_t now);

    // True when the timer is armed and kQuietMs have passed since it was last armed.
    bool Due(std::uint32_t now) const;

    // The timer fired: it is disarmed; the caller refreshes next.
    void OnTimer() { timerArmed_ = false; }

    // A refresh ran: the burst is over and no timer is pending.
    void Refreshed();

    // The refresh could not run now: the burst goes on and the timer is armed again from `now`.
    void Postponed(std::uint32_t now);

    // Navigation to a folder: any burst and pending refresh are forgotten.
    void Reset();

    bool InBurst() const { return inBurst_; }
    std::uint32_t BurstStart() const { return burstStart_; }
    bool TimerArmed() const { return timerArmed_; }
    std::uint32_t TimerArmedAt() const { return timerArmedAt_; }

private:
    bool inBurst_ = false;
    std::uint32_t burstStart_ = 0;
    bool timerArmed_ = false;
    std::uint32_t timerArmedAt_ = 0;
};
