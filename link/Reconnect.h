#pragma once

#include "AdapterIdentity.h"
#include "LinkOpening.h"

#include <QString>

#include <chrono>
#include <functional>

// How a port that came back is tried: udev gives a new node its group a moment after the
// kernel made it (root:root 600 until then), so a refused open is tried again, this often,
// for about two seconds, before it counts as refused.
constexpr std::chrono::milliseconds reopenPause{100};
constexpr int reopenTries = 20;

// How often a wait for a port that went away looks whether it is back.
constexpr std::chrono::milliseconds reconnectLook{50};

// The adapter behind a device.
using AdapterIdentifier = std::function<AdapterIdentity(const QString &devicePath)>;

// systemAdapterIdentity() of a device as the link names it.
AdapterIdentity systemIdentity(const QString &devicePath);

// What is under a port's name while the adapter that went away from it is awaited.
enum class AdapterLook
{
    Absent,    // no device has the name
    Unknown,   // a device has it, but nothing yet tells its adapter (Windows lists it late)
    Different, // another adapter has it, which is never opened by itself
    Same,      // the awaited adapter is back, to be opened again
};

// The one rule by which the window and rs232-send --reconnect open a port again by
// themselves: only the same adapter, under the same name. `identify` may be empty: the
// system's.
AdapterLook lookForAdapter(const QString &portName, const AdapterIdentity &awaited,
                           const AdapterIdentifier &identify);

// Why nothing opens the adapter that took `portName` by itself, for the window and the sender.
QString differentAdapterText(const QString &portName);

// Why the same adapter, back under `portName`, is not open again: `reason` is the last refusal.
QString sameAdapterRefusedText(const QString &portName, const QString &reason);

struct ReconnectHooks
{
    // The adapter behind a device; systemAdapterIdentity() when none is given.
    AdapterIdentifier identify;
    // Opens the port again and sets its line, or says why it did not.
    std::function<LinkOpening()> open;
    // True once the operator asked to stop; may be empty.
    std::function<bool()> stopRequested;
    // The clock and the pause between looks; the steady clock and sleeping when none are
    // given.
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::milliseconds)> pause;
};

enum class ReconnectOutcome
{
    Reopened,
    DifferentAdapter, // another adapter has the name; it was not opened
    TimedOut,
    OpenRefused,  // the same adapter came back, but every try to open it failed
    Unidentified, // the adapter that went away cannot be told from another
    Stopped,
};

struct ReconnectResult
{
    ReconnectOutcome outcome;
    QString reason; // but for Reopened and Stopped: why not, one sentence for the operator
};

// For rs232-send --reconnect: after the device of `portName` went away, waits up to `within`
// for the adapter `identity` to be back under that name, and opens it through `hooks.open`.
// A different adapter under the name ends the wait at once and is never opened; so is every
// wait for an adapter whose identity is unknown.
ReconnectResult reconnect(const QString &portName, const AdapterIdentity &identity,
                          std::chrono::milliseconds within, const ReconnectHooks &hooks);
