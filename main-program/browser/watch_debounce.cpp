#include "main-program/browser/watch_debounce.h"

WatchDebounce::Step WatchDebounce::OnChange(std::uint32_t now) {
    if (!inBurst_) {
        inBurst_ = true;
        burstStart_ = now;
    }
    // Unsigned difference: correct across the tick counter's wrap.
    if (now - burstStart_ < kBurstLimitMs) {
        timerArmed_ = true;
        timerArmedAt_ = now;
        return Step::kArmTimer;
    }
    // The refresh about to run reads the folder as it is now, so a timer still pending from the
    // burst would only re-read an unchanged folder.
    timerArmed_ = false;
    return Step::kRefreshNow;
}

bool WatchDebounce::Due(std::uint32_t now) const {
    return timerArmed_ && now - timerArmedAt_ >= kQuietMs;
}

void WatchDebounce::Refreshed() {
    inBurst_ = false;
    timerArmed_ = false;
}

void WatchDebounce::Postponed(std::uint32_t now) {
    timerArmed_ = true;
    timerArmedAt_ = now;
}

void WatchDebounce::Reset() {
    inBurst_ = false;
    timerArmed_ = false;
}
