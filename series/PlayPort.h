#pragma once

#include <QByteArray>
#include <QString>

// The port a series is played on, as the player sees it: a real link or a test's fake.
class PlayPort
{
public:
    virtual ~PlayPort() = default;
    // Puts one message on the line, whole, and returns once it is sent; false when it failed.
    virtual bool write(const QByteArray &message) = 0;
    // What failed last, for the operator.
    virtual QString lastError() const = 0;
    // True once the device behind the port is gone for good (unplugged); asked while the
    // player waits, so that a long pause between steps does not hide it.
    virtual bool lineLost() { return false; }
    // After a failed write or a lost line: waits for the same adapter to come back and opens
    // it again; true when the play can go on. False where the port does not ride out an
    // unplug, with lastError() saying why.
    virtual bool reconnect() { return false; }
};
