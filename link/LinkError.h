#pragma once

#include "Stall.h"

#include <QString>

#include <chrono>

// Why the link failed: a code from a closed set and the facts that go with it. The sentence
// the operator reads is made from them by linkErrorText(), and nowhere else.
struct LinkError
{
    enum class Code
    {
        None,
        NoPortName,     // open() with an empty name
        NoSuchPort,     // open: the device is not there
        NotSerial,      // open: it is no serial port; `what` says what it is instead, if known
        Denied,         // open: `group` may write to it (join it), or else only `owner`
        InUse,          // open: another program holds the port
        StaleLink,      // open: the name is a link that a stopped rs232-monitor left
        LockUnreadable, // open: the port's `lockFile` names no process that can be told
        LockStale,      // open: `lockFile` names `lockHolder`, which has ended, but stays:
                        // `reason`
        OpenFailed,     // open: anything else, with the system's `reason`
        ConfigureShut,  // configure() on a link that is not open
        LineRefused,    // configure: the port refused `baudRate` or another setting; `reason`
        NoPortOpen,     // a send with no link at all: nothing was opened, or it was closed
        WriteShut,      // a write on a link that is not open
        WriteFailed,    // a write the system refused, with its `reason`
        Gone,           // the device went away for good: unplugged, switched off
        Stalled,        // the device took no data for `limit`; `stall` says what became of it
        EarlierPending, // the rest of an earlier, kept message is still on its way
    };

    Code code = Code::None;
    QString port;          // as given to open()
    QString device;        // the device it names, as the operator reads it (systemport::shownName)
    QString reason;        // the system's own words, as it gave them
    QString what;          // NotSerial
    QString group;         // Denied: the group that owns the device and may write to it
    QString owner;         // Denied: the user that owns it
    QString lockFile;      // LockUnreadable, LockStale
    qint64 lockHolder = 0; // LockStale
    qint32 baudRate = 0;   // LineRefused
    std::chrono::milliseconds limit{0}; // Stalled
    Stall stall = Stall::Withdrawn;     // Stalled
    qint64 unconfirmed = 0;             // Stalled: earlier sends a pty took, unconfirmed
    bool reopenFailed = false;          // WriteFailed, Stalled: the port did not open again
    QString reopenReason;               // WriteFailed: the system's words for that

    static LinkError of(Code code)
    {
        LinkError error;
        error.code = code;
        return error;
    }
    bool ok() const { return code == Code::None; }
    bool operator==(const LinkError &) const = default;
};

// The failure as the operator reads it: "Cannot open port ttyUSB0 (/dev/ttyUSB0): …".
QString linkErrorText(const LinkError &error);

// A port as messages name it: the name as the operator gave it, full-width digits and all, and
// the device it stands for where that differs, "ttyUSB0 (/dev/ttyUSB0)"; a line break or an
// escape sequence in either is shown escaped.
QString portLabel(const QString &portName, const QString &devicePath);
