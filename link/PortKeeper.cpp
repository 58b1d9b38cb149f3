/*
 * Keeps a small state machine over one port: follow() makes it Open, a lost device makes it
 * Waiting or Idle, and a successful reopening goes through follow() again. While it waits, name
 * changes from the watch and the retry timer both lead to lookAgain(), which does nothing in the
 * other states.
 */
#include "PortKeeper.h"

#include "DeviceWatch.h"
#include "Reconnect.h"
#include "TBlockSerial.h"

PortKeeper::PortKeeper(Identify identify, Opener open, QObject *parent)
    : QObject(parent)
    , m_identify(identify ? std::move(identify) : Identify(systemIdentity))
    , m_open(std::move(open))
    , m_watch(new DeviceWatch(this))
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(reopenPause);
    connect(&m_retry, &QTimer::timeout, this, &PortKeeper::lookAgain);
    connect(m_watch, &DeviceWatch::deviceGone, this, &PortKeeper::deviceWentAway);
    // While a retry is pending, name changes are left to it, so that a burst of them cannot use up
    // the tries.
    connect(m_watch, &DeviceWatch::nameChanged, this, [this] {
        if (!m_retry.isActive())
            lookAgain();
    });
}

PortKeeper::~PortKeeper() = default;

void PortKeeper::note(const QString &text)
{
    if (text == m_note)
        return;
    m_note = text;
    Q_EMIT noted(text);
}

void PortKeeper::follow(const QString &portName, const QString &devicePath)
{
    m_retry.stop();
    m_state = State::Open;
    m_name = portName;
    m_shown = portName;
    m_device = devicePath;
    m_identity = m_identify(devicePath);
    m_triesLeft = reopenTries;
    m_watch->watch(portName, devicePath);
    note({});
}

void PortKeeper::stop()
{
    m_retry.stop();
    m_watch->stop();
    m_state = State::Idle;
    note({});
}

void PortKeeper::nameShown(const QString &text)
{
    // Kept in the Open state too, since deviceWentAway() compares it with the followed name before
    // it decides to wait.
    m_shown = text;
    if (text == m_name)
        return;
    if (m_state == State::Waiting)
        stop();
    else
        note({});
}

void PortKeeper::deviceWentAway()
{
    // The watch and a failed write may both report one loss; the first leaves Open, so the second
    // ends here.
    if (m_state != State::Open)
        return;
    const QString label = portLabel(m_name, m_device);
    QString message =
        QStringLiteral("Port %1 is gone: its device was unplugged or switched off. The port is "
                       "closed.")
            .arg(label);
    if (!m_identity.known() || m_shown != m_name) {
        stop();
    } else {
        m_state = State::Waiting;
        message += QStringLiteral(" It opens again by itself when the same adapter comes back.");
        note(QStringLiteral("Port %1 is gone; it opens again by itself when the same adapter "
                            "comes back.")
                 .arg(m_name));
    }
    Q_EMIT gone(message);
}

void PortKeeper::lookAgain()
{
    if (m_state != State::Waiting)
        return;
    switch (lookForAdapter(m_name, m_identity, m_identify)) {
    case AdapterLook::Absent:
        // The tries count per appearance of the node: one that vanishes and returns gets all 20
        // again.
        m_triesLeft = reopenTries;
        return;
    case AdapterLook::Unknown:
        return;
    case AdapterLook::Different:
        m_triesLeft = reopenTries;
        note(differentAdapterText(m_name));
        return;
    case AdapterLook::Same:
        break;
    }
    const LinkOpening opening = m_open(m_name);
    if (opening.ok()) {
        follow(m_name, opening.made);
        // Comes after follow(), which clears the note.
        note(QStringLiteral("Opened again by itself: the same adapter came back on %1.")
                 .arg(m_name));
        return;
    }
    if (--m_triesLeft > 0) {
        m_retry.start();
        return;
    }
    // The state stays Waiting, so a later name change still looks again.
    note(sameAdapterRefusedText(m_name, opening.error));
}
