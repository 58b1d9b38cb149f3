#include "Listening.h"

#include "LineSettings.h"
#include "Monitor.h"
#include "PortSymlink.h"
#include "SystemPort.h"
#include "VirtualPort.h"

#include <QCoreApplication>
#include <QSerialPort>

#include <cstdio>

int fail(int status, const QString &message)
{
    std::fprintf(stderr, "rs232-monitor: %s\n", qPrintable(message));
    return status;
}

int listenOnRealPort(const MonitorOptions &options, Monitor &monitor,
                     const std::function<void(const QByteArray &)> &print)
{
    QSerialPort port;
    port.setPortName(systemport::devicePath(options.realPort));
    if (!port.open(QIODevice::ReadOnly))
        return fail(
            Failed,
            QStringLiteral("cannot open port %1: %2.").arg(port.portName(), port.errorString()));
    if (!applyLineSettings(port, deviceLine))
        return fail(Failed, QStringLiteral("cannot set port %1 to 19200 8N1: %2.")
                                .arg(port.portName(), port.errorString()));
    print(QStringLiteral("listening on %1 at 19200 baud, 8N1").arg(port.portName()).toUtf8());
    QObject::connect(&port, &QSerialPort::readyRead, &monitor,
                     [&] { monitor.receive(port.readAll()); });
    // A line that hangs up reads as an error, not as no data: Qt reports a resource error for
    // an unplugged adapter and a read error for a pty whose far end closed.
    QObject::connect(
        &port, &QSerialPort::errorOccurred, &port, [&](QSerialPort::SerialPortError e) {
            if (e != QSerialPort::ResourceError && e != QSerialPort::ReadError)
                return;
            monitor.flush();
            fail(Failed,
                 QStringLiteral("port %1 went away: %2").arg(port.portName(), port.errorString()));
            port.close();
            QCoreApplication::exit(Failed);
        });
    return QCoreApplication::exec();
}

int listenOnVirtualPort(const MonitorOptions &options, Monitor &monitor,
                        const std::function<void(const QByteArray &)> &print)
{
    QString error;
    const std::unique_ptr<VirtualPort> port = VirtualPort::create(&error);
    if (!port)
        return fail(Failed, QStringLiteral("cannot make a virtual port: %1").arg(error));
    std::unique_ptr<PortSymlink> link;
    if (!options.linkPath.isEmpty()) {
        link = PortSymlink::create(options.linkPath, port->path(), &error);
        if (!link)
            return fail(Failed,
                        QStringLiteral("cannot make the link %1: %2").arg(options.linkPath, error));
    }
    monitor.checkLineWith([&port] { return port->lineDifferences(); });
    port->onReceived([&monitor](const QByteArray &bytes) { monitor.receive(bytes); });
    print(QStringLiteral("virtual port: %1%2")
              .arg(port->path(),
                   link ? QStringLiteral(" (link %1)").arg(options.linkPath) : QString())
              .toUtf8());
    print("type it into the port box of RS232 tester, then send");
    return QCoreApplication::exec();
}
