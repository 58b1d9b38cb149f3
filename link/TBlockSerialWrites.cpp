// The write path of TBlockSerial: a write, its wait for the line, and what a stall or a
// failure of the system leaves behind (TBlockSerial::writeBytes).
#include "TBlockSerial.h"

#include "Stall.h"
#include "SystemPort.h"

bool TBlockSerial::failWrite(const QString &reason)
{
    // Keep nothing of a failed message: neither the link's copy nor what the system queued of
    // it. A UART's queue holds only this message; a pty's earlier ones, which its reader has
    // yet to take and which were reported sent, so it is left alone.
    m_rest.clear();
    if (systemport::showsOutputQueue(m_port.handle()))
        m_port.clear(QSerialPort::Output);
    m_port.clearError();
    LinkError error = LinkError::of(LinkError::Code::WriteFailed);
    error.reason = reason;
    if (systemport::reopenAfterFailedWrite()) {
        if (const std::optional<QString> why = reopen()) {
            error.reopenFailed = true;
            error.reopenReason = *why;
        }
    }
    return fail(std::move(error));
}

bool TBlockSerial::failGone()
{
    // Qt would go on offering what it holds to a device that is gone; on Windows a reopen
    // would only fail.
    m_rest.clear();
    m_port.clear(QSerialPort::Output);
    m_port.clearError();
    return fail(LinkError::Code::Gone);
}

bool TBlockSerial::lineGone()
{
    if (!m_port.isOpen() || !systemport::lineGone(m_port.handle(), m_device))
        return false;
    failGone();
    return true;
}

void TBlockSerial::withdraw()
{
    m_rest.clear();
    // Where Qt writes, it holds the message: closing drops its copy and ends the pending write,
    // and leaves alone what the system took of earlier messages. Purging the system's queue
    // (PurgeComm, which Wine makes a TCOFLUSH) would discard what a pty holds of them.
    if (!systemport::handsOverItself()) {
        reopen();
        return;
    }
    // The link's own copy is dropped above. A UART's queue holds only this message, since the
    // ones before it have left; a pty's holds earlier ones, and nothing of this.
    if (systemport::showsOutputQueue(m_port.handle())) {
        m_port.clear(QSerialPort::Output);
        m_port.clearError();
    }
}

bool TBlockSerial::failStalled(qint64 size, std::chrono::milliseconds limit)
{
    const qint64 pending = systemport::handsOverItself() ? m_rest.size() : m_port.bytesToWrite();
    const systemport::QueueView view = systemport::outputProgress(m_port.handle(), size, pending);
    const Stall stall = afterStall({size, view.handedToSystem, view.queuedBySystem});
    if (stall == Stall::Kept)
        m_kept = true;
    else
        withdraw();
    LinkError error = LinkError::of(LinkError::Code::Stalled);
    error.limit = limit;
    error.stall = stall;
    error.unconfirmed = m_unconfirmed;
    error.reopenFailed = !isOpen();
    return fail(std::move(error));
}

QueueWait TBlockSerial::send(QByteArrayView bytes, const QDeadlineTimer &deadline)
{
    if (!systemport::handsOverItself()) {
        if (m_port.write(bytes.data(), bytes.size()) != bytes.size())
            return {QueueWait::Outcome::Failed, m_port.errorString()};
        return drain(deadline);
    }
    const systemport::HandOver handed = systemport::handOver(m_port.handle(), bytes, deadline);
    if (!handed.wait.sent()) {
        m_rest = bytes.sliced(handed.taken).toByteArray();
        return handed.wait;
    }
    m_rest.clear();
    return systemport::waitUntilSent(m_port.handle(), deadline);
}

QueueWait TBlockSerial::drain(const QDeadlineTimer &deadline)
{
    const QueueWait late{QueueWait::Outcome::Deadline, {}};
    // One wait may hand over only part of the message.
    while (m_port.bytesToWrite() > 0) {
        if (deadline.hasExpired())
            return late;
        if (!m_port.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
            if (m_port.error() != QSerialPort::NoError &&
                m_port.error() != QSerialPort::TimeoutError)
                return {QueueWait::Outcome::Failed, m_port.errorString()};
            if (deadline.hasExpired())
                return late;
        }
    }
    return systemport::waitUntilSent(m_port.handle(), deadline);
}

bool TBlockSerial::finishKept(const QDeadlineTimer &deadline)
{
    const QByteArray rest = m_rest; // send() keeps what is left of it again
    const QueueWait wait = systemport::handsOverItself() ? send(rest, deadline) : drain(deadline);
    if (wait.sent()) {
        m_kept = false;
        return true;
    }
    if (wait.outcome == QueueWait::Outcome::Failed)
        return failWrite(wait.reason);
    return fail(LinkError::Code::EarlierPending);
}

bool TBlockSerial::writeBytes(QByteArrayView bytes)
{
    if (!m_port.isOpen())
        return fail(LinkError::Code::WriteShut);
    m_error = {};
    const auto limit = writeDeadline(bytes.size());
    const QDeadlineTimer deadline(limit);
    // A device that went away fails with the system's general "Input/output error", or leaves
    // a stall behind; the operator is told what happened instead.
    if (lineGone())
        return false;
    if (m_kept && !finishKept(deadline)) {
        lineGone();
        return false;
    }

    m_port.clearError();
    const QueueWait wait = send(bytes, deadline);
    if (!wait.sent() && lineGone())
        return false;
    if (wait.outcome == QueueWait::Outcome::Deadline)
        return failStalled(bytes.size(), limit);
    if (wait.outcome == QueueWait::Outcome::Failed)
        return failWrite(wait.reason);
    if (!systemport::leftForTheLine(m_port.handle(), wait))
        ++m_unconfirmed;
    return true;
}
