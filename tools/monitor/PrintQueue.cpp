/*
 * Passes lines from print() to one writer thread through a shared State, whose changing members
 * are guarded by its mutex. The writer copies the front line, writes it with the mutex released,
 * and only then removes it, so callers do not wait for a slow reader. One condition variable
 * serves both directions: it wakes the writer for new lines or a stop, and flush() when a line is
 * done.
 */
#include "PrintQueue.h"

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <poll.h>
#include <unistd.h>

struct PrintQueue::State
{
    int fd;
    std::size_t limit;
    std::function<void()> closed;

    std::mutex mutex;
    std::condition_variable changed;
    // The front line stays here while it is being written, so an empty deque means that nothing is
    // still under way.
    std::deque<QByteArray> lines;
    std::size_t queued = 0;  // bytes in `lines`
    std::size_t dropped = 0; // lines not queued since the last notice
    bool stopping = false;
    bool gone = false; // the reader went, or the output failed
};

namespace {

using State = PrintQueue::State;

QByteArray droppedNotice(std::size_t lines)
{
    return "rs232-monitor: " + QByteArray::number(static_cast<qulonglong>(lines)) +
           " lines of output dropped while standard output was blocked\n";
}

// Writes all of `bytes`; false when the output is gone or the queue is being given up on.
// It waits for room by poll(), then writes no more than a pipe takes at once, so that a
// reader who stops never holds the thread past the next look at `stopping`.
bool writeAll(State &state, const QByteArray &bytes)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        pollfd room{state.fd, POLLOUT, 0};
        // The 100 ms timeout bounds how long a stop request can go unseen while the output is
        // blocked.
        const int ready = ::poll(&room, 1, 100);
        if (ready < 0 && errno != EINTR)
            return false;
        // Zero is a timeout and a negative value here is EINTR; both lead to a look at `stopping`
        // and another poll.
        if (ready <= 0) {
            const std::lock_guard lock(state.mutex);
            if (state.stopping)
                return false;
            continue;
        }
        if (room.revents & (POLLERR | POLLNVAL))
            return false;
        // With a PIPE_BUF of 4096, a line of 10000 bytes goes out in pieces of at most 4096, 4096
        // and 1808. A short write moves `at` by what was taken, and the rest follows.
        const ssize_t written =
            ::write(state.fd, bytes.constData() + at,
                    static_cast<std::size_t>(std::min<qsizetype>(bytes.size() - at, PIPE_BUF)));
        if (written < 0 && errno != EINTR && errno != EAGAIN)
            return false;
        if (written > 0)
            at += written;
    }
    return true;
}

void writeLines(const std::shared_ptr<State> &state)
{
    for (;;) {
        QByteArray line;
        {
            std::unique_lock lock(state->mutex);
            state->changed.wait(lock, [&] { return !state->lines.empty() || state->stopping; });
            // Checked after the wait instead of `stopping`, so lines still queued at a stop are
            // attempted first.
            if (state->lines.empty())
                return;
            line = state->lines.front();
        }
        const bool written = writeAll(*state, line);
        {
            const std::lock_guard lock(state->mutex);
            // Giving up because of a stop does not count as a lost reader: `gone` stays false and
            // `closed` is not called.
            if (!written && state->stopping)
                return;
            // Still the line just written, since print() and the destructor only add at the back.
            state->lines.pop_front();
            state->queued -= static_cast<std::size_t>(line.size());
            if (!written) {
                state->gone = true;
                state->lines.clear();
                state->queued = 0;
            }
        }
        state->changed.notify_all();
        // Called with the mutex released, so that `closed` may itself use the queue without a
        // deadlock.
        if (!written) {
            if (state->closed)
                state->closed();
            return;
        }
    }
}

} // namespace

PrintQueue::PrintQueue(int fd, std::size_t limit, std::function<void()> closed)
    : m_state(std::make_shared<State>(fd, limit, std::move(closed)))
{
    m_writer = std::thread(writeLines, m_state);
}

// The order matters: the last dropped notice is queued, even beyond the limit, then the lines get
// their second, and only then is `stopping` set. Set earlier, it would make a blocked writer give
// up at once. The join then waits for about one poll timeout if the output is stuck.
PrintQueue::~PrintQueue()
{
    {
        const std::lock_guard lock(m_state->mutex);
        if (m_state->dropped > 0 && !m_state->gone) {
            m_state->lines.push_back(droppedNotice(m_state->dropped));
            m_state->queued += static_cast<std::size_t>(m_state->lines.back().size());
            m_state->dropped = 0;
        }
    }
    m_state->changed.notify_all();
    flush(std::chrono::seconds(1));
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->changed.notify_all();
    m_writer.join();
}

void PrintQueue::print(const QByteArray &line)
{
    {
        const std::lock_guard lock(m_state->mutex);
        if (m_state->gone)
            return;
        const QByteArray text = line + '\n';
        const QByteArray notice =
            m_state->dropped > 0 ? droppedNotice(m_state->dropped) : QByteArray();
        const std::size_t needed = static_cast<std::size_t>(text.size() + notice.size());
        // With a limit of 65536 and 65500 bytes queued, a line of 40 needs 41 and is dropped. A
        // pending notice is weighed together with the line, so both go in or neither does, and the
        // count keeps growing until they fit.
        if (m_state->queued + needed > m_state->limit) {
            ++m_state->dropped;
            return;
        }
        if (!notice.isEmpty())
            m_state->lines.push_back(notice);
        m_state->lines.push_back(text);
        m_state->queued += needed;
        m_state->dropped = 0;
    }
    m_state->changed.notify_all();
}

bool PrintQueue::flush(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_state->mutex);
    // Also true when the output is gone, as nothing is left to wait for.
    return m_state->changed.wait_for(lock, timeout,
                                     [&] { return m_state->lines.empty() || m_state->gone; });
}
