#pragma once

#include "LineSettings.h"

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
constexpr std::chrono::milliseconds defaultGap()
{
    using namespace std::chrono;
    return ceil<milliseconds>(3 * wireTime(1)) + 25ms;
}
// The gaps --gap takes. Shorter than one character's time on the line, a message would be cut
// between its bytes; as long as a sender's pause between messages or longer, two messages in
// a row would run together.
inline constexpr std::chrono::milliseconds shortestGap =
    std::chrono::ceil<std::chrono::milliseconds>(wireTime(1));
inline constexpr std::chrono::milliseconds longestGap = messageGap - std::chrono::milliseconds(1);
static_assert(shortestGap <= defaultGap() && defaultGap() <= longestGap,
              "the monitor's default gap must be one that --gap takes");

// The arguments, the program's name first.
MonitorOptions parseMonitorOptions(const QStringList &arguments);
