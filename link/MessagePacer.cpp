/*
 * Turns the last write's end into a pause: 30 ms after written(), wait() gives 20 ms; after 50 ms,
 * zero.
 */
#include "MessagePacer.h"

#include "LineSettings.h"

#include <algorithm>

MessagePacer::MessagePacer(Now now)
    : m_now(std::move(now))
{}

MessagePacer::Clock::duration MessagePacer::wait() const
{
    if (!m_busy)
        return Clock::duration::zero();
    return std::max(Clock::duration::zero(), m_lineFree - m_now());
}

void MessagePacer::written()
{
    m_lineFree = m_now() + messageGap;
    m_busy = true;
}
