#include "HangUpWatch.h"

#include "SystemPort.h"

#include <QSerialPort>

HangUpWatch::HangUpWatch(QSerialPort &port, std::function<void()> hungUp)
    : m_readable(port.handle(), QSocketNotifier::Read)
    , m_hungUp(std::move(hungUp))
{
    // A hung-up tty stays readable for good; data that Qt has not read yet wakes this too,
    // and then the line is still there.
    const systemport::PortHandle handle = port.handle();
    QObject::connect(&m_readable, &QSocketNotifier::activated, &m_readable, [this, handle] {
        // No device path: the monitor runs on Linux only, which tells a hang-up by the handle.
        if (!systemport::lineGone(handle, {}))
            return;
        m_readable.setEnabled(false);
        m_hungUp();
    });
}
