#include "FrameClock.h"

#include <cassert>
#include <cmath>

FrameClock::FrameClock(double framesPerSecond)
    : periodUs_(static_cast<std::int64_t>(std::llround(1e6 / framesPerSecond))) {
    assert(framesPerSecond > 0 && "the reader turns a rate of 0 into a default");
    if (periodUs_ < 1) {
        periodUs_ = 1;
    }
}

void FrameClock::start(std::int64_t nowMs) {
    startMs_ = nowMs;
    ticksTaken_ = 0;
    running_ = true;
}

int FrameClock::ticksDue(std::int64_t nowMs) {
    if (!running_ || nowMs < startMs_) {
        return 0;
    }
    const std::int64_t due = (nowMs - startMs_) * 1000 / periodUs_;
    std::int64_t ticks = due - ticksTaken_;
    if (ticks > catchUpLimit) {
        ticks = catchUpLimit;
        start(nowMs);
        return static_cast<int>(ticks);
    }
    ticksTaken_ = due;
    return static_cast<int>(ticks);
}

std::int64_t FrameClock::msUntilNextTick(std::int64_t nowMs) const {
    if (!running_) {
        return -1;
    }
    const std::int64_t nextUs = (ticksTaken_ + 1) * periodUs_;
    const std::int64_t elapsedUs = (nowMs - startMs_) * 1000;
    const std::int64_t waitMs = (nextUs - elapsedUs + 999) / 1000;
    return waitMs < 1 ? 1 : waitMs;
}
