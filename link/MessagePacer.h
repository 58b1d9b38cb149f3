#pragma once

#include <chrono>
#include <functional>

// Keeps the silence between messages that the device needs to tell them apart (messageGap):
// says how long the next message is to wait, counted from the end of the last write.
class MessagePacer
{
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // `now` is the steady clock unless a test gives its own.
    explicit MessagePacer(Now now = Clock::now);

    // How long from now the next message is to wait; zero when the line has been quiet long
    // enough, or nothing was written yet.
    Clock::duration wait() const;

    // A write to the line has just returned, whether or not all of it went out: the device
    // may have read part of it.
    void written();

private:
    Now m_now;
    Clock::time_point m_lineFree{};
    bool m_busy = false;
};
