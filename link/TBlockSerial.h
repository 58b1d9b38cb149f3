#pragma once

#include "LineSettings.h"
#include "LinkError.h"
#include "OutputQueue.h"

#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QSerialPort>
#include <QString>

#include <optional>

// The program's one connection to a serial port. It only writes: the device never answers.
//
// Every operation returns whether it succeeded; on failure error() says what failed, on which
// port, and the system's reason, and lastError() says it in words for the operator
// (linkErrorText). Nothing is thrown.
class TBlockSerial
{
public:
    TBlockSerial();
    // Closes the port if it is open, which drops DTR and RTS.
    ~TBlockSerial();

    TBlockSerial(const TBlockSerial &) = delete;
    TBlockSerial &operator=(const TBlockSerial &) = delete;

    // Opens the device that `portName` stands for (systemport::devicePath) for this program
    // alone, in systemport::openMode() (write-only on Linux; Windows needs read access too),
    // and raises DTR and RTS. Anything that is not a serial port (a file, /dev/null) is
    // refused without being opened.
    bool open(const QString &portName);

    // Closes the port if it is open, dropping DTR and RTS; a later open() may open it again.
    // A port whose device went away is to be closed at once: while it is held, the system
    // keeps the name, and the adapter plugged in again would get another one.
    void close();

    // Sets the line; the port must be open.
    bool configure(const LineSettings &settings = deviceLine);

    // Writes all of `bytes`, in order, and returns once the system has put them on the line:
    // once they have left the system's output queue where it shows one (a UART or a USB
    // adapter, TIOCOUTQ; Windows, cbOutQue), or once a pty, which shows none, has taken them
    // for its reader. Gives up after writeDeadline(bytes.size()), and then keeps this promise:
    // - the device never gets part of a message because of the link: a message of which
    //   nothing has gone out is withdrawn whole, the link's copy and what the system queued;
    //   one that has begun (or that a pty took in part) is kept whole and goes out when the
    //   device takes data again, and the next write waits for it first, or fails unsent;
    // - nothing the system took of earlier messages is discarded: on a pty that is still on
    //   its way to the reader, and error().unconfirmed says how many earlier sends that may be;
    // - where the system shows no queue and the link cannot tell what the system took
    //   (Windows over a pty, under Wine), the message is withdrawn by closing and reopening
    //   the port, which purges nothing that the system took of earlier messages, and
    //   error().stall says (Stall::Unknown) that part of it may have gone out, and
    //   error().unconfirmed how many earlier sends the system never showed queued.
    // Nothing is taken back by closing and reopening the port where the link hands its bytes
    // over itself (Linux): Qt 6.5 and later flush both directions as they open a port.
    // On a failure of the system the message is discarded. Closing the link drops a kept rest.
    bool writeBytes(QByteArrayView bytes);

    // Whether the device behind the open port has gone away for good (unplugged, switched
    // off); lastError() then says so. Asks the system without waiting, so a long pause between
    // writes can look often.
    bool lineGone();

    bool isOpen() const;
    const LinkError &error() const { return m_error; }
    QString lastError() const { return linkErrorText(m_error); }
    QString portName() const { return m_name; } // as given to open()
    QString device() const { return m_device; } // what it names

private:
    // Whether no other program's lock file keeps the port; stale ones are taken over.
    bool takeLock();
    bool openDevice();
    bool fail(LinkError error);
    bool fail(LinkError::Code code, const QString &reason = {});
    bool failWrite(const QString &reason);
    bool failGone();
    bool failStalled(qint64 size, std::chrono::milliseconds limit);
    bool finishKept(const QDeadlineTimer &deadline);
    // Hands `bytes` over and waits until they are on the line (see writeBytes).
    QueueWait send(QByteArrayView bytes, const QDeadlineTimer &deadline);
    QueueWait drain(const QDeadlineTimer &deadline);
    void withdraw();
    // None when the port is open again and set; otherwise the system's reason.
    std::optional<QString> reopen();

    QSerialPort m_port;
    QString m_name;   // as given to open()
    QString m_device; // what it names: systemport::devicePath(m_name)
    LinkError m_error;
    LineSettings m_settings = deviceLine; // as last configured, for a reopen
    bool m_kept = false;                  // a begun message is still on its way (writeBytes)
    QByteArray m_rest; // what the system has not taken of it, where the link hands over itself
    qint64 m_unconfirmed = 0; // sends that the system took without showing them queued
};
