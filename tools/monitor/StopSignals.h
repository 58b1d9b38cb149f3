#pragma once

#include <QSocketNotifier>
#include <QString>

#include <functional>
#include <memory>

// Turns the signals that ask a program to stop (SIGINT, SIGTERM, SIGHUP, SIGQUIT) into a call
// on the event loop, so that cleanup is left to the destructors of the objects that own what
// must be undone, never done inside a signal handler. SIGPIPE is ignored from then on, so
// that a closed output shows as a failed write. One instance per process; it restores
// the default actions when it goes.
class StopSignals
{
public:
    // `onStop` gets the signal's name ("SIGHUP"; "Ctrl-C" for SIGINT). Check error() after.
    explicit StopSignals(std::function<void(const QString &signalName)> onStop);
    ~StopSignals();

    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    // Empty when the signals are watched; otherwise the system's reason.
    QString error() const { return m_error; }

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void(const QString &)> m_onStop;
    QString m_error;
};
