// rs232-monitor: a virtual device that shows what a sender puts on the line.
#include "LineSettings.h"
#include "Monitor.h"
#include "PortSymlink.h"
#include "StopSignals.h"
#include "SystemPort.h"
#include "VirtualPort.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSerialPort>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

enum Exit
{
    Stopped = 0,
    Failed = 1,
    UsageError = 2,
};

int fail(int status, const QString &message)
{
    std::fprintf(stderr, "rs232-monitor: %s\n", qPrintable(message));
    return status;
}

// A few character times at the device's speed, plus room for a USB adapter's latency timer,
// which may hand one message over in pieces.
std::chrono::milliseconds defaultGap()
{
    using namespace std::chrono;
    return ceil<milliseconds>(3 * wireTime(1)) + 25ms;
}

struct Options
{
    QString linkPath;
    QString realPort;
    std::chrono::milliseconds gap = defaultGap();
};

// The options, or the exit status when there is nothing to run (help, version, a usage error).
std::optional<int> parseOptions(Options *options)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A virtual device: makes a serial port that RS232 tester can open, and prints every "
        "message sent to it, with what it means."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption linkOption(
        QStringLiteral("link"), QStringLiteral("Also make PATH a symlink to the virtual port."),
        QStringLiteral("PATH"));
    const QCommandLineOption portOption(
        QStringLiteral("port"),
        QStringLiteral("Listen on this real port instead, such as the far end of a null-modem "
                       "cable."),
        QStringLiteral("NAME"));
    const QCommandLineOption gapOption(
        QStringLiteral("gap"),
        QStringLiteral("Idle time that ends a message, in ms (default %1).")
            .arg(defaultGap().count()),
        QStringLiteral("MS"));
    parser.addOptions({linkOption, portOption, gapOption});
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(UsageError, parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(Stopped);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    if (parser.isSet(linkOption) && parser.isSet(portOption))
        return fail(UsageError,
                    QStringLiteral("--link makes a virtual port; --port uses a real one."));
    if (parser.isSet(gapOption)) {
        bool ok = false;
        const int ms = parser.value(gapOption).toInt(&ok);
        if (!ok || ms < 1 || ms > 60'000)
            return fail(UsageError,
                        QStringLiteral("--gap takes a whole number of ms, 1 to 60000."));
        options->gap = std::chrono::milliseconds(ms);
    }
    options->linkPath = parser.value(linkOption);
    options->realPort = parser.value(portOption);
    return std::nullopt;
}

// Listens on the far end of a real line, such as a null-modem cable.
int listenOnRealPort(const Options &options, Monitor &monitor)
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
    std::printf("listening on %s at 19200 baud, 8N1\n", qPrintable(port.portName()));
    std::fflush(stdout);
    QObject::connect(&port, &QSerialPort::readyRead, &monitor,
                     [&] { monitor.receive(port.readAll()); });
    QObject::connect(
        &port, &QSerialPort::errorOccurred, &port, [&](QSerialPort::SerialPortError e) {
            if (e != QSerialPort::ResourceError)
                return;
            fail(Failed,
                 QStringLiteral("port %1 went away: %2").arg(port.portName(), port.errorString()));
            QCoreApplication::exit(Failed);
        });
    return QCoreApplication::exec();
}

// Plays the device on a pty of its own, for as long as the event loop runs.
int listenOnVirtualPort(const Options &options, Monitor &monitor)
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
    std::printf("virtual port: %s%s\n", qPrintable(port->path()),
                link ? qPrintable(QStringLiteral(" (link %1)").arg(options.linkPath)) : "");
    std::printf("type it into the port box of RS232 tester, then send\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("rs232-monitor"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));

    Options options;
    if (const std::optional<int> status = parseOptions(&options))
        return *status;

    Monitor monitor(options.gap);
    const StopSignals stopSignals([&monitor](const QString &signalName) {
        monitor.flush();
        std::printf("rs232-monitor: stopped by %s\n", qPrintable(signalName));
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    if (!stopSignals.error().isEmpty())
        return fail(Failed,
                    QStringLiteral("cannot watch for signals: %1").arg(stopSignals.error()));

    return options.realPort.isEmpty() ? listenOnVirtualPort(options, monitor)
                                      : listenOnRealPort(options, monitor);
}
