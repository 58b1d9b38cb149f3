// The write path of TBlockSerial: a write, its wait for the line, and what a stall or a
// failure of the system leaves behind (TBlockSerial::writeBytes).
#include "TBlockSerial.h"

#include "Stall.h"
#include "SystemPort.h"

bool TBlockSerial::failWrite(const QString &reason)
{
    // Keep nothing of a failed message: neither Qt's buffer nor the system's output queue.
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
    const bool queueShown = systemport::showsOutputQueue(m_port.handle());
    if (queueShown) {
        m_port.clear(QSerialPort::Output);
        m_port.clearError();
    }
    // Closing drops Qt's copy and leaves alone what a pty took of earlier messages.
    if (!queueShown || systemport::reopenAfterFailedWrite())
        reopen();
}

bool TBlockSerial::failStalled(qint64 size, std::chrono::milliseconds limit)
{
    const systemport::QueueView view =
        systemport::outputProgress(m_port.handle(), size, m_port.bytesToWrite());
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
    const QueueWait wait = drain(deadline);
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
    if (m_port.write(bytes.data(), bytes.size()) != bytes.size())
        return lineGone() ? false : failWrite(m_port.errorString());
    const QueueWait wait = drain(deadline);
    if (!wait.sent() && lineGone())
        return false;
    if (wait.outcome == QueueWait::Outcome::Deadline)
        return failStalled(bytes.size(), limit);
    if (wait.outcome == QueueWait::Outcome::Failed)
        return failWrite(wait.reason);
    if (!systemport::showsOutputQueue(m_port.handle()))
        ++m_unconfirmed;
    return true;
}

bool TBlockSerial::writeByte(char byte)
{
    return writeBytes(QByteArrayView(&byte, 1));
}
