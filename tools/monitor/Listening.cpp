/*
 * Sets up one of two byte sources for the monitor, an existing serial port or a virtual one made
 * here, and then runs the event loop until it is told to exit. Both paths check and prepare
 * everything first, return early with a message on standard error when a step fails, and connect
 * received bytes to Monitor::receive. The ports are locals of these functions and the callbacks
 * refer to them, so exec() has to be called from inside, while they are alive.
 */
#include "Listening.h"

#include "HangUpWatch.h"

#include "LineSettings.h"
#include "Monitor.h"
#include "MonitorLink.h"
#include "PortSymlink.h"
#include "SystemPort.h"
#include "VirtualPort.h"

#include <QCoreApplication>
#include <QSerialPort>

#include <cstdio>
#include <optional>

namespace {

// Why the monitor does not listen on `device`, or an empty text when it is a serial port.
// Looked at unopened: /dev/ptmx would make a new pty that nothing sends to, and a terminal or
// /dev/null only gives a system error that tells nothing.
QString notASerialPort(const QString &device)
{
    const systemport::AccessCheck check = systemport::checkAccess(device);
    switch (check.access) {
    case systemport::Access::Missing:
        return QStringLiteral("no such port");
    case systemport::Access::NotSerial:
        // The check may give a reason that says what the device is instead; it is worked into the
        // sentence when there is one.
        return check.reason.isEmpty()
                   ? QStringLiteral("it is not a serial port")
                   : QStringLiteral("it is not a serial port, but %1").arg(check.reason);
    case systemport::Access::Unreadable:
        return check.reason;
    case systemport::Access::Denied: // for writing: reading may still be allowed
    case systemport::Access::Usable:
        break;
    }
    return {};
}

} // namespace

// Returning the status lets a caller report and leave in one statement. The message is passed as
// an argument of the format, so a percent sign in a device name is printed as it is.
int fail(int status, const QString &message)
{
    std::fprintf(stderr, "rs232-monitor: %s\n", qPrintable(message));
    return status;
}

int listenOnRealPort(const MonitorOptions &options, Monitor &monitor,
                     const std::function<void(const QByteArray &)> &print)
{
    QSerialPort port;
    const QString device = systemport::devicePath(options.realPort);
    port.setPortName(device);
    // This has to come before open(), because opening some devices already has an effect. Denied
    // write access does not stop here, as the port is opened for reading only; if reading is
    // refused too, open() reports it.
    if (const QString refusal = notASerialPort(device); !refusal.isEmpty())
        return fail(Failed, QStringLiteral("cannot open port %1: %2.").arg(device, refusal));
    if (!port.open(QIODevice::ReadOnly))
        return fail(
            Failed,
            QStringLiteral("cannot open port %1: %2.").arg(port.portName(), port.errorString()));
    if (!applyLineSettings(port, deviceLine))
        return fail(Failed, QStringLiteral("cannot set port %1 to %2 %3: %4.")
                                .arg(port.portName(), QString::number(deviceLine.baudRate),
                                     frameText(), port.errorString()));
    print(QStringLiteral("listening on %1 at %2").arg(port.portName(), lineText()).toUtf8());
    QObject::connect(&port, &QSerialPort::readyRead, &monitor,
                     [&] { monitor.receive(port.readAll()); });
    // Declared empty before wentAway, because the two need each other: wentAway ends the watch,
    // and the watch calls wentAway.
    std::optional<HangUpWatch> hangUp;
    // An unplugged adapter can be reported by both the watch and the port's error signal.
    // Whichever comes first closes the port, and the isOpen() test makes the later one do nothing,
    // so the message appears once.
    const auto wentAway = [&](const QString &reason) {
        if (!port.isOpen())
            return;
        // The bytes of an unfinished message are printed now, since the event loop is about to end
        // and the idle timer would no longer do it.
        monitor.flush();
        fail(Failed, QStringLiteral("port %1 went away: %2").arg(port.portName(), reason));
        // The watch listens on the port's handle, so it has to go before close() gives that handle
        // up.
        hangUp.reset();
        port.close();
        QCoreApplication::exit(Failed);
    };
    hangUp.emplace(port, [&] { wentAway(QStringLiteral("the line hung up")); });
    // Qt reports a resource error for an unplugged adapter, and some versions a read error for
    // a hung-up line.
    QObject::connect(&port, &QSerialPort::errorOccurred, &port,
                     [&](QSerialPort::SerialPortError e) {
                         // Other errors leave the monitor listening.
                         if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError)
                             wentAway(port.errorString());
                     });
    // Returns Failed when wentAway has ended the loop, otherwise the status given by whoever did.
    return QCoreApplication::exec();
}

int listenOnVirtualPort(const MonitorOptions &options, Monitor &monitor,
                        const std::function<void(const QByteArray &)> &print)
{
    MadeObject<VirtualPort> made = VirtualPort::create();
    if (!made.made)
        return fail(Failed, QStringLiteral("cannot make a virtual port: %1").arg(made.error));
    // Declared ahead of the lock and the link, so it is destroyed after them: the link is gone
    // before the port it leads to.
    const std::unique_ptr<VirtualPort> port = std::move(made.made);
    std::optional<monitorlink::Lock> lock;
    std::unique_ptr<PortSymlink> link; // goes before its lock
    if (!options.linkPath.isEmpty()) {
        lock.emplace(options.linkPath);
        // The lock comes before the link is made; without it the function leaves and does not
        // touch the path.
        if (!lock->isHeld())
            return fail(
                Failed,
                QStringLiteral("cannot make the link %1: %2").arg(options.linkPath, lock->error()));
        MadeObject<PortSymlink> linked = PortSymlink::create(options.linkPath, port->path());
        if (!linked.made)
            return fail(
                Failed,
                QStringLiteral("cannot make the link %1: %2").arg(options.linkPath, linked.error));
        link = std::move(linked.made);
    }
    // The checker and the receiver are in place before the path is printed, so a user who reads it
    // can send at once.
    monitor.checkLineWith([&port] { return port->lineDifferences(); });
    port->onReceived([&monitor](const QByteArray &bytes) { monitor.receive(bytes); });
    print(QStringLiteral("virtual port: %1%2")
              .arg(port->path(),
                   link ? QStringLiteral(" (link %1)").arg(options.linkPath) : QString())
              .toUtf8());
    print("type it into the port box of RS232 tester, then send");
    return QCoreApplication::exec();
}
