#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

// What one run of rs232-monitor is asked to do, read from its arguments.
struct MonitorOptions
{
    enum Kind
    {
        Listen,
        Help,       // print `text` on standard output
        Version,    // print `text` on standard output
        UsageError, // `text` says why
    };
    Kind kind = Listen;
    QString text;
    QString linkPath; // --link; empty when none
    QString realPort; // --port; empty for a virtual port
    std::chrono::milliseconds gap{0};
};

// A few character times at the device's speed, plus room for a USB adapter's latency timer,
// which may hand one message over in pieces.
std::chrono::milliseconds defaultGap();

// The arguments, the program's name first.
MonitorOptions parseMonitorOptions(const QStringList &arguments);
