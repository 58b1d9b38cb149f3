#include "Monitor.h"

#include "MessageText.h"

#include <cstdio>

Monitor::Monitor(std::chrono::milliseconds gap)
{
    m_idle.setSingleShot(true);
    m_idle.setTimerType(Qt::PreciseTimer);
    m_idle.setInterval(gap);
    connect(&m_idle, &QTimer::timeout, this, &Monitor::flush);
}

void Monitor::checkLineWith(std::function<QStringList()> lineDifferences)
{
    m_lineSettings = std::move(lineDifferences);
}

void Monitor::receive(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    if (m_pending.isEmpty()) {
        m_firstByte = QDateTime::currentDateTime();
        checkLine();
    }
    m_pending += bytes;
    m_idle.start();
}

void Monitor::flush()
{
    m_idle.stop();
    if (m_pending.isEmpty())
        return;
    std::printf("%s  %3lld bytes  %s  %s\n",
                qPrintable(m_firstByte.toString(QStringLiteral("HH:mm:ss.zzz"))),
                static_cast<long long>(m_pending.size()), qPrintable(hexBytes(m_pending)),
                describeMessage(m_pending).toUtf8().constData());
    std::fflush(stdout);
    m_pending.clear();
}

void Monitor::checkLine()
{
    if (!m_lineSettings)
        return;
    const QStringList differences = m_lineSettings();
    if (differences == m_lastDifferences)
        return;
    m_lastDifferences = differences;
    if (differences.isEmpty())
        std::printf("line: the sender now uses 19200 baud, 8N1, raw, no flow control\n");
    else
        std::printf("warning: the sender's line has %s; the device expects 19200 baud, 8N1, "
                    "raw, no flow control\n",
                    qPrintable(differences.join(QStringLiteral(", "))));
    std::fflush(stdout);
}
