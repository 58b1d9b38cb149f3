#include "PacedSends.h"

#include <chrono>
#include <thread>
#include <utility>

PacedSends::PacedSends(MessagePacer::Now now, QObject *parent)
    : QObject(parent)
    , m_pacer(std::move(now))
{
    m_timer.setSingleShot(true);
    // A coarse timer may fire early, and the pause is the device's least.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PacedSends::runWaiting);
}

void PacedSends::run(Step step)
{
    m_waiting.push_back(std::move(step));
    runWaiting();
}

void PacedSends::dropWaiting(const QString &reason)
{
    m_timer.stop();
    for (const Step &step : std::exchange(m_waiting, {}))
        if (step.dropped)
            step.dropped(reason);
}

void PacedSends::finish()
{
    m_timer.stop();
    while (!m_waiting.empty()) {
        // A sleep may end a little early by the pacer's clock, as on Windows.
        while (m_waiting.front().paced && m_pacer.wait() > MessagePacer::Clock::duration::zero())
            std::this_thread::sleep_for(m_pacer.wait());
        const Step step = std::move(m_waiting.front());
        m_waiting.pop_front();
        step.run();
    }
}

void PacedSends::runWaiting()
{
    if (m_running)
        return; // the step in progress goes on with the rest
    while (!m_waiting.empty()) {
        if (const auto pause = m_pacer.wait();
            m_waiting.front().paced && pause > MessagePacer::Clock::duration::zero()) {
            m_timer.start(std::chrono::ceil<std::chrono::milliseconds>(pause));
            return;
        }
        const Step step = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_running = true;
        step.run();
        m_running = false;
    }
}
