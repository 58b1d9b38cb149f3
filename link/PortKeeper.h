#pragma once

#include "AdapterIdentity.h"
#include "LinkOpening.h"
#include "Reconnect.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class DeviceWatch;

// Looks after the open port on the window's behalf: says once, at once, that its device went
// away, and opens it again by itself when the same adapter comes back under the name the
// operator chose, never when a different one takes that name. A node that comes back is
// tried again for a short while, since udev gives it its group only a moment after it
// appears. Everything goes through the event loop; nothing waits.
class PortKeeper : public QObject
{
    Q_OBJECT

public:
    // The adapter behind a device; systemAdapterIdentity() when none is given.
    using Identify = AdapterIdentifier;
    // Opens the named port as Open does: its device, or why it did not open.
    using Opener = std::function<LinkOpening(const QString &portName)>;

    PortKeeper(Identify identify, Opener open, QObject *parent = nullptr);
    ~PortKeeper() override;

    // The port `portName` is open now, on `devicePath`.
    void follow(const QString &portName, const QString &devicePath);
    // The operator closed the port, or it closed for good: follow nothing.
    void stop();
    // A write failed because the device went away: as if the watch had seen it go.
    void deviceWentAway();
    // The port box shows `text` now; another name than the one followed ends the wait for it.
    void nameShown(const QString &text);

Q_SIGNALS:
    // The device went away; the port is to be closed and `message` shown. Once per follow().
    void gone(const QString &message);
    // A quiet word on the port's state for the port box; empty for none.
    void noted(const QString &note);

private:
    enum class State
    {
        Idle,
        Open,
        Waiting, // gone, for the same adapter to come back
    };
    void lookAgain();
    void note(const QString &text);

    Identify m_identify;
    Opener m_open;
    DeviceWatch *m_watch;
    QTimer m_retry;
    State m_state = State::Idle;
    QString m_name;
    QString m_shown; // what the port box shows
    QString m_device;
    AdapterIdentity m_identity;
    int m_triesLeft = 0;
    QString m_note;
};
