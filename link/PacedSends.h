#pragma once

#include "MessagePacer.h"

#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>

// Runs the window's sends in the order they were asked for, each message after the pause the
// line needs since the last write (MessagePacer), waiting on a timer so that the event loop
// goes on meanwhile. Other steps, such as a Close, wait their turn behind the messages.
class PacedSends : public QObject
{
public:
    struct Step
    {
        std::function<void()> run;
        std::function<void(const QString &reason)> dropped = {}; // told instead, if dropped
        bool paced = true; // a message, which waits for the pause
    };

    explicit PacedSends(MessagePacer::Now now = MessagePacer::Clock::now,
                        QObject *parent = nullptr);

    // Runs `step` now when nothing waits and, for a paced step, the pause is over; otherwise
    // in its turn.
    void run(Step step);

    // A write to the line has just returned: the next message waits for the pause.
    void written() { m_pacer.written(); }

    // Drops every step that waits, telling each why.
    void dropWaiting(const QString &reason);

    // Runs every step that waits, now, each message after its pause: for a window that
    // closes, whose last clicks are still to go out. It blocks for the pauses alone.
    void finish();

private:
    void runWaiting();

    MessagePacer m_pacer;
    QTimer m_timer;
    std::deque<Step> m_waiting;
    bool m_running = false; // a step may open an error box, whose event loop lets the timer in
};
