// The link's own writes to a port's descriptor (SystemPort.h, handOver).
#include "SystemPort.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace systemport {

HandOver handOver(PortHandle handle, QByteArrayView bytes, QDeadlineTimer deadline)
{
    // Qt opens a port non-blocking, so a write takes what fits and a full queue says EAGAIN.
    HandOver handed;
    while (handed.taken < bytes.size()) {
        const ssize_t n = ::write(handle, bytes.data() + handed.taken,
                                  static_cast<size_t>(bytes.size() - handed.taken));
        if (n > 0) {
            handed.taken += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            handed.wait = {QueueWait::Outcome::Failed,
                           QString::fromLocal8Bit(std::strerror(errno))};
            return handed;
        }
        if (deadline.hasExpired()) {
            handed.wait = {QueueWait::Outcome::Deadline, {}};
            return handed;
        }
        pollfd room{handle, POLLOUT, 0};
        const int remaining = static_cast<int>(std::max<qint64>(1, deadline.remainingTime()));
        if (::poll(&room, 1, remaining) < 0 && errno != EINTR) {
            handed.wait = {QueueWait::Outcome::Failed,
                           QString::fromLocal8Bit(std::strerror(errno))};
            return handed;
        }
    }
    return handed;
}

} // namespace systemport
