#include "StopRequest.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<int> requested{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void noteStop(int signal)
{
    requested.store(signal);
}

} // namespace

void catchStopSignals()
{
    std::signal(SIGINT, noteStop);
    std::signal(SIGTERM, noteStop);
}

int stopSignal()
{
    return requested.load();
}
