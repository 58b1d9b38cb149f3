#pragma once

#include <chrono>

// The time a play keeps to: the steady clock, or a test's clock of its own.
class PlayClock
{
public:
    virtual ~PlayClock() = default;
    // Since some fixed point; never goes back.
    virtual std::chrono::microseconds now() = 0;
    // Returns at `when` or later; at once when that has passed.
    virtual void sleepUntil(std::chrono::microseconds when) = 0;
};

class SteadyClock : public PlayClock
{
public:
    std::chrono::microseconds now() override;
    void sleepUntil(std::chrono::microseconds when) override;
};
