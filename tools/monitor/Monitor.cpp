/*
 * Cuts a stream of bytes into messages by the pauses between them and prints a line for each.
 * receive() collects bytes and restarts the idle timer; flush() prints what has gathered, called
 * by that timer, by receive() itself when the pause has already passed, or from outside before the
 * monitor stops. At the start of each message the sender's line settings are looked at, so a
 * warning about them appears above the message it concerns.
 */
#include "Monitor.h"

#include "Channels.h"
#include "LineSettings.h"
#include "MessageText.h"

namespace {

// The longest message of the protocol: the all-channels code and sixteen values.
constexpr qint64 longestMessage = 1 + channelCount * maxValueBytes;
// Of an overlong message, the bytes shown.
constexpr qsizetype shownOfOverlong = 32;

} // namespace

Monitor::Monitor(std::chrono::milliseconds gap, std::function<void(const QByteArray &)> print)
    : m_gap(gap)
    , m_print(std::move(print))
{
    // Single-shot, as each arrival of bytes starts it anew. A coarse timer may be off by some
    // percent, which would blur the gap that separates messages.
    m_idle.setSingleShot(true);
    m_idle.setTimerType(Qt::PreciseTimer);
    m_idle.setInterval(gap);
    connect(&m_idle, &QTimer::timeout, this, &Monitor::flush);
}

void Monitor::checkLineWith(std::function<std::optional<QStringList>()> lineDifferences)
{
    m_lineDifferences = std::move(lineDifferences);
}

void Monitor::receive(const QByteArray &bytes)
{
    // An empty chunk must not restart the timer, or it would stretch the pause and join two
    // messages.
    if (bytes.isEmpty())
        return;
    // A busy machine may hand over new bytes before the idle timer's event, although the line
    // has been idle for the gap: the message before them has ended all the same.
    if (m_pendingSize > 0 && m_sinceLastBytes.isValid() &&
        std::chrono::nanoseconds(m_sinceLastBytes.nsecsElapsed()) >= m_gap)
        flush();
    m_sinceLastBytes.start();
    // Has to be tested before the new bytes are counted: the time and the line check belong to a
    // message's first byte.
    if (m_pendingSize == 0) {
        m_firstByte = QDateTime::currentDateTime();
        checkLine();
    }
    // m_pending stops growing at longestKept, while m_pendingSize counts every byte, so a stream
    // without pauses takes bounded memory and is still reported at its true length.
    m_pending += bytes.first(std::min(bytes.size(), longestKept - m_pending.size()));
    m_pendingSize += bytes.size();
    m_idle.start();
}

void Monitor::flush()
{
    m_idle.stop();
    // With nothing gathered no line is printed, so an extra call does no harm.
    if (m_pendingSize == 0)
        return;
    const QString time = m_firstByte.toString(QStringLiteral("HH:mm:ss.zzz"));
    // With sixteen values of 8 bytes the limit is 129: a message of 129 bytes is described in
    // full, one of 130 is overlong. The description reads m_pending, so longestKept must not be
    // less than longestMessage.
    if (m_pendingSize > longestMessage)
        m_print(QStringLiteral("%1  %2 bytes  %3 …  overlong: no pause of %4 ms in %2 bytes; a "
                               "message has at most %5")
                    .arg(time)
                    .arg(m_pendingSize)
                    .arg(hexBytes(m_pending.first(std::min(m_pending.size(), shownOfOverlong))))
                    .arg(m_gap.count())
                    .arg(longestMessage)
                    .toUtf8());
    else
        // "  1 byte " lines up with "129 bytes".
        m_print(QStringLiteral("%1  %2 %3  %4  %5")
                    .arg(time)
                    .arg(m_pendingSize, 3)
                    .arg(m_pendingSize == 1 ? QStringLiteral("byte ") : QStringLiteral("bytes"),
                         hexBytes(m_pending), describeMessage(m_pending))
                    .toUtf8());
    m_pending.clear();
    m_pendingSize = 0;
}

void Monitor::checkLine()
{
    if (!m_lineDifferences)
        return;
    const std::optional<QStringList> differences = m_lineDifferences();
    // Without an answer the last known differences stay. An unchanged list prints nothing, so a
    // sender at a wrong speed is warned about once, not at each message, and the return to
    // matching settings is told once too.
    if (!differences || *differences == m_lastDifferences)
        return;
    m_lastDifferences = *differences;
    const QString expected = QStringLiteral("%1, raw, %2").arg(lineText(), flowControlText());
    if (differences->isEmpty())
        m_print(QStringLiteral("line: the sender now uses %1").arg(expected).toUtf8());
    else
        m_print(QStringLiteral("warning: the sender's line has %1; the device expects %2")
                    .arg(differences->join(QStringLiteral(", ")), expected)
                    .toUtf8());
}
