#include "PlayClock.h"

#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

std::chrono::microseconds SteadyClock::now()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch());
}

void SteadyClock::sleepUntil(std::chrono::microseconds when)
{
    std::this_thread::sleep_until(Clock::time_point(when));
}
