#pragma once

#include <cstdint>

// When a timeline moves on: its frames fall due at the movie's rate by the clock, counted from
// when playing (re)started. A late frame does not slow the movie down: the ticks that fell due
// meanwhile are taken at once and only the last is drawn, so frames are skipped, not queued.
// After a long stall (a suspended machine) at most `catchUpLimit` ticks are taken and the clock
// starts over from there.
//
//   12 fps, started at 0 ms:  ticksDue(50) -> 0, ticksDue(84) -> 1, ticksDue(250) -> 2
//   msUntilNextTick after ticksDue(250) at 250 ms -> 84 (the 4th tick falls due at 333.3 ms)
class FrameClock {
public:
    explicit FrameClock(double framesPerSecond);

    void start(std::int64_t nowMs);
    bool running() const { return running_; }
    void stop() { running_ = false; }

    // Ticks that fell due since start or the last call; 0 while stopped.
    int ticksDue(std::int64_t nowMs);
    // Milliseconds until the next tick falls due (at least 1); -1 while stopped.
    std::int64_t msUntilNextTick(std::int64_t nowMs) const;

    static constexpr int catchUpLimit = 60;

private:
    // Microseconds per frame, rounded.
    std::int64_t periodUs_;
    std::int64_t startMs_ = 0;
    std::int64_t ticksTaken_ = 0;
    bool running_ = false;
};
