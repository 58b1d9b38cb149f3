#include "OutputQueue.h"

#include "LineSettings.h"

#include <algorithm>
#include <thread>

bool waitForEmptyQueue(const QueuedBytes &queued, QDeadlineTimer deadline, QString *reason)
{
    using namespace std::chrono;
    for (;;) {
        const qint64 bytes = queued(reason);
        if (bytes < 0)
            return false;
        if (bytes == 0)
            return true;
        if (deadline.hasExpired()) {
            reason->clear();
            return false;
        }
        const auto nap = std::clamp<microseconds>(wireTime(bytes), 500us, 10ms);
        std::this_thread::sleep_for(std::min<microseconds>(
            nap, duration_cast<microseconds>(deadline.remainingTimeAsDuration())));
    }
}
