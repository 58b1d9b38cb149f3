#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <functional>

class QSerialPort;

// Tells when the line of an open port hangs up: an adapter unplugged, the far end of a pty
// closed. Qt 6.4 reports a read error then, but later versions read the hung-up tty as no data
// and no error, again and again, so the monitor would spin instead of stopping. The kernel's
// hang-up (SystemPort.h, lineGone) is asked instead, whatever Qt makes of it.
class HangUpWatch
{
public:
    // Calls `hungUp` once, on the event loop, when the port's line hangs up; the port must
    // be open, and stay open while the watch lives.
    HangUpWatch(QSerialPort &port, std::function<void()> hungUp);

    HangUpWatch(const HangUpWatch &) = delete;
    HangUpWatch &operator=(const HangUpWatch &) = delete;

private:
    QSocketNotifier m_readable;
    std::function<void()> m_hungUp;
};
