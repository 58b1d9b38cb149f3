/*
 * Keeps the latest stop signal in one lock-free atomic, 0 until noteStop stores one.
 */
#include "StopRequest.h"

#include <atomic>

namespace {

std::atomic<int> requested{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

} // namespace

void noteStop(int signal)
{
    requested.store(signal);
}

int stopSignal()
{
    return requested.load();
}
