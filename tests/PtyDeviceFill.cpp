// A pty whose reader has stopped, filled up, in a file of its own: it rests on how Linux
// buffers a pty. What the slave writes goes to the master's flip buffers, up to their limit,
// and a kernel worker moves it on into the master's line discipline until that is full.
// Written in chunks of the smallest flip buffer, the limit counts bytes exactly.
#include "PtyDevice.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr qsizetype flipChunk = 256;
constexpr int lineDisciplineFull = 4095; // N_TTY_BUF_SIZE less one

int heldForReader(int master)
{
    int bytes = 0;
    return ::ioctl(master, FIONREAD, &bytes) == 0 ? bytes : -1;
}

// Writes filler to `slave` until `limit` bytes are written or the pty takes no more, and
// returns once the worker is done with them: only then does the room left stay as it is.
qsizetype fill(int slave, int master, qsizetype limit)
{
    const QByteArray filler(flipChunk, 'f');
    const QDeadlineTimer deadline(5s);
    qsizetype written = 0;
    while (!deadline.hasExpired()) {
        const qsizetype settled = std::min<qsizetype>(written, lineDisciplineFull);
        if (written < limit) {
            const ssize_t n = ::write(slave, filler.constData(),
                                      static_cast<size_t>(std::min(flipChunk, limit - written)));
            if (n > 0) {
                written += n;
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                break;
            // Full for now; for good once the worker has filled the line discipline.
            if (heldForReader(master) >= lineDisciplineFull)
                break;
        } else if (heldForReader(master) >= settled) {
            break;
        }
        std::this_thread::sleep_for(1ms); // a nap while the kernel's worker catches up
    }
    return written;
}

} // namespace

QByteArray PtyDevice::fillLeavingRoom(qsizetype room)
{
    if (m_master < 0)
        return {};
    const int flags = ::fcntl(m_slave, F_GETFL);
    ::fcntl(m_slave, F_SETFL, flags | O_NONBLOCK);
    // What the pty holds when full, read back, then all of it but the room.
    const qsizetype capacity = fill(m_slave, m_master, qsizetype(1) << 24);
    QByteArray filler;
    if (capacity > room && read(capacity, 5000ms).size() == capacity)
        filler = QByteArray(fill(m_slave, m_master, capacity - room), 'f');
    ::fcntl(m_slave, F_SETFL, flags);
    return filler;
}
