/*
 * Reads the length of the system's output queue again and again until it is empty, unreadable or
 * out of time.
 */
#include "OutputQueue.h"

#include "LineSettings.h"

#include <algorithm>
#include <thread>

QueueWait waitForEmptyQueue(const QueuedBytes &queued, QDeadlineTimer deadline)
{
    using namespace std::chrono;
    bool shown = false;
    for (;;) {
        const QueueReading reading = queued();
        if (reading.bytes < 0)
            return {QueueWait::Outcome::Failed, reading.reason, shown};
        if (reading.bytes == 0)
            return {QueueWait::Outcome::Sent, {}, shown};
        shown = true;
        // Tested after the reading, so a queue found empty counts as sent even when the time is
        // up.
        if (deadline.hasExpired())
            return {QueueWait::Outcome::Deadline, {}, shown};
        // A wire time of 40 ms gives a 10 ms nap, cut again to the time left.
        const auto nap = std::clamp<microseconds>(wireTime(reading.bytes), 500us, 10ms);
        std::this_thread::sleep_for(std::min<microseconds>(
            nap, duration_cast<microseconds>(deadline.remainingTimeAsDuration())));
    }
}
