// rs232-monitor: a virtual device that shows what a sender puts on the line.
#include "LineCheck.h"
#include "LineSettings.h"
#include "Monitor.h"
#include "SystemPort.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSerialPort>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int signal)
{
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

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

// The pty the sender opens as its port. The monitor keeps the slave end open too, so that
// the master never reads a hang-up between two opens of the sender.
struct VirtualPort
{
    int master = -1;
    int slave = -1;
    QString path;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("rs232-monitor"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));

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

    std::chrono::milliseconds gap = defaultGap();
    if (parser.isSet(gapOption)) {
        bool ok = false;
        const int ms = parser.value(gapOption).toInt(&ok);
        if (!ok || ms < 1 || ms > 60'000)
            return fail(UsageError,
                        QStringLiteral("--gap takes a whole number of ms, 1 to 60000."));
        gap = std::chrono::milliseconds(ms);
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return fail(Failed,
                    QStringLiteral("cannot watch for signals: %1").arg(std::strerror(errno)));
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    VirtualPort pty;
    QSerialPort realPort;
    QString linkPath;
    std::function<QStringList()> lineCheck;

    if (parser.isSet(portOption)) {
        realPort.setPortName(systemport::devicePath(parser.value(portOption)));
        if (!realPort.open(QIODevice::ReadOnly))
            return fail(Failed, QStringLiteral("cannot open port %1: %2.")
                                    .arg(realPort.portName(), realPort.errorString()));
        if (!applyLineSettings(realPort, deviceLine))
            return fail(Failed, QStringLiteral("cannot set port %1 to 19200 8N1: %2.")
                                    .arg(realPort.portName(), realPort.errorString()));
        std::printf("listening on %s at 19200 baud, 8N1\n", qPrintable(realPort.portName()));
    } else {
        char name[256] = {};
        if (::openpty(&pty.master, &pty.slave, name, nullptr, nullptr) != 0)
            return fail(Failed,
                        QStringLiteral("cannot make a virtual port: %1").arg(std::strerror(errno)));
        ::fcntl(pty.master, F_SETFL, ::fcntl(pty.master, F_GETFL) | O_NONBLOCK);
        pty.path = QString::fromLocal8Bit(name);
        if (parser.isSet(linkOption)) {
            linkPath = parser.value(linkOption);
            if (::symlink(name, QFile::encodeName(linkPath).constData()) != 0)
                return fail(Failed,
                            QStringLiteral("cannot make the link %1: %2")
                                .arg(linkPath, QString::fromLocal8Bit(std::strerror(errno))));
        }
        lineCheck = [&pty] {
            termios settings{};
            ::tcgetattr(pty.master, &settings);
            return lineDifferences(settings);
        };
        std::printf("virtual port: %s%s\n", name,
                    linkPath.isEmpty() ? ""
                                       : qPrintable(QStringLiteral(" (link %1)").arg(linkPath)));
        std::printf("type it into the port box of RS232 tester, then send\n");
    }
    std::fflush(stdout);

    Monitor monitor(gap, lineCheck);

    std::optional<QSocketNotifier> ptyReadable;
    if (pty.master >= 0)
        ptyReadable.emplace(pty.master, QSocketNotifier::Read);
    if (ptyReadable) {
        QObject::connect(&*ptyReadable, &QSocketNotifier::activated, &monitor, [&] {
            char buffer[4096];
            for (;;) {
                const ssize_t n = ::read(pty.master, buffer, sizeof buffer);
                if (n > 0) {
                    monitor.receive(QByteArray(buffer, n));
                    continue;
                }
                if (n < 0 && errno == EINTR)
                    continue;
                break;
            }
        });
    }
    QObject::connect(&realPort, &QSerialPort::readyRead, &monitor,
                     [&] { monitor.receive(realPort.readAll()); });
    QObject::connect(&realPort, &QSerialPort::errorOccurred, &app,
                     [&](QSerialPort::SerialPortError e) {
                         if (e == QSerialPort::ResourceError) {
                             fail(Failed, QStringLiteral("port %1 went away: %2")
                                              .arg(realPort.portName(), realPort.errorString()));
                             QCoreApplication::exit(Failed);
                         }
                     });

    QSocketNotifier signalled(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalled, &QSocketNotifier::activated, &app, [&] {
        char signal = 0;
        [[maybe_unused]] const auto got = ::read(signalPipe[0], &signal, 1);
        monitor.flush();
        std::printf("rs232-monitor: stopped by %s\n", signal == SIGINT ? "Ctrl-C" : "SIGTERM");
        std::fflush(stdout);
        QCoreApplication::quit();
    });

    const int status = app.exec();
    if (!linkPath.isEmpty()) {
        // Remove the link only while it is still ours.
        char target[256] = {};
        const QByteArray link = QFile::encodeName(linkPath);
        if (::readlink(link.constData(), target, sizeof target - 1) > 0 && pty.path == target)
            ::unlink(link.constData());
    }
    if (pty.master >= 0) {
        ::close(pty.master);
        ::close(pty.slave);
    }
    return status;
}
