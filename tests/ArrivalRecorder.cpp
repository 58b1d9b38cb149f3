#include "ArrivalRecorder.h"

ArrivalRecorder::ArrivalRecorder(TestDevice &device)
    : m_device(device)
    , m_reader([this] { record(); })
{}

ArrivalRecorder::~ArrivalRecorder()
{
    m_stop = true;
    m_reader.join();
}

QByteArray ArrivalRecorder::bytes() const
{
    const std::lock_guard hold(m_lock);
    return m_bytes;
}

std::vector<ArrivalRecorder::Clock::time_point> ArrivalRecorder::times() const
{
    const std::lock_guard hold(m_lock);
    return m_times;
}

void ArrivalRecorder::record()
{
    while (!m_stop) {
        // One byte a read, so that each has its own time; a short deadline to see m_stop.
        const QByteArray byte = m_device.read(1, std::chrono::milliseconds(20));
        if (byte.isEmpty())
            continue;
        const Clock::time_point at = Clock::now();
        const std::lock_guard hold(m_lock);
        m_bytes.append(byte);
        m_times.push_back(at);
    }
}
