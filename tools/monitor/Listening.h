#pragma once

#include "MonitorOptions.h"

#include <functional>

class Monitor;

// The monitor's exit statuses.
enum MonitorExit
{
    Stopped = 0,
    Failed = 1,
    UsageError = 2,
};

// Prints "rs232-monitor: MESSAGE" on standard error and returns `status`.
int fail(int status, const QString &message);

// Listens on the far end of a real line, such as a null-modem cable, for as long as the event
// loop runs; fails when the port goes away. Returns the exit status.
int listenOnRealPort(const MonitorOptions &options, Monitor &monitor,
                     const std::function<void(const QByteArray &)> &print);

// Plays the device on a pty of its own, for as long as the event loop runs.
int listenOnVirtualPort(const MonitorOptions &options, Monitor &monitor,
                        const std::function<void(const QByteArray &)> &print);
