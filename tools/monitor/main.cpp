// rs232-monitor: a virtual device that shows what a sender puts on the line.
#include "Listening.h"
#include "Monitor.h"
#include "MonitorOptions.h"
#include "PrintQueue.h"
#include "StopSignals.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

// The order of the locals matters, because they are destroyed in reverse. The signal watch goes
// first, as its callback uses the monitor and `print`; the monitor goes next, while the queue it
// prints to still exists.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("rs232-monitor"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));

    const MonitorOptions options = parseMonitorOptions(QCoreApplication::arguments());
    if (options.kind == MonitorOptions::UsageError)
        return fail(UsageError, options.text);
    if (options.kind != MonitorOptions::Listen)
        return std::fputs(qPrintable(options.text), stdout) < 0 ? Failed : Stopped;

    // Goes last, after the link: what waits is written for at most a second more.
    PrintQueue output(STDOUT_FILENO, 64 * 1024, [] {
        // The callback runs on the writer's thread; invoking through qApp moves the message and
        // the exit to the main thread's event loop.
        QMetaObject::invokeMethod(qApp, [] {
            fail(Stopped, QStringLiteral("stopped: standard output was closed"));
            QCoreApplication::exit(Stopped);
        });
    });
    const auto print = [&output](const QByteArray &line) {
        output.print(line);
    };
    Monitor monitor(options.gap, print);
    const StopSignals stopSignals([&](const QString &signalName) {
        // Flushed first, so that a message cut short by the signal appears before the line that
        // reports the stop.
        monitor.flush();
        print("rs232-monitor: stopped by " + signalName.toUtf8());
        QCoreApplication::quit();
    });
    if (!stopSignals.error().isEmpty())
        return fail(Failed,
                    QStringLiteral("cannot watch for signals: %1").arg(stopSignals.error()));
    // The status returned by the listening function becomes the exit status.
    return options.realPort.isEmpty() ? listenOnVirtualPort(options, monitor, print)
                                      : listenOnRealPort(options, monitor, print);
}
