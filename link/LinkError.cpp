/*
 * Turns the code and facts of a LinkError into one sentence. linkErrorText chooses the opening
 * words by the code; for a failed opening or write, openReason or writeReason supplies what
 * follows the colon. The system's own words go through sentence() and the port's name through
 * portLabel. A new code needs a case in linkErrorText, and one in the helper it leads to unless
 * the system's reason says enough.
 */
#include "LinkError.h"

#include "ShownText.h"
#include "SystemPort.h"
#include "SystemText.h"

namespace {

QString portLabel(const LinkError &error)
{
    // Inside this namespace the one-argument function hides the global one. The call still finds
    // that one through its arguments, because QString is a global class.
    return portLabel(error.port, error.device);
}

// What went wrong on opening, after "Cannot open port …: ".
QString openReason(const LinkError &error)
{
    using Code = LinkError::Code;
    switch (error.code) {
    case Code::NoSuchPort:
        return QStringLiteral("there is no such port.");
    case Code::NotSerial:
        return error.what.isEmpty()
                   ? QStringLiteral("it is not a serial port.")
                   : QStringLiteral("it is not a serial port, but %1.").arg(error.what);
    case Code::Denied:
        // A group is named only when joining it gives the right to write; with none, the owner is
        // the one to name.
        return error.group.isEmpty()
                   ? QStringLiteral("permission denied: only its owner, %1, may write to it.")
                         .arg(error.owner)
                   : QStringLiteral("permission denied. Add your user to the group \"%1\", which "
                                    "owns the device, then log in again.")
                         .arg(error.group);
    case Code::InUse:
        return QStringLiteral("it is in use by another program.");
    case Code::LockUnreadable:
        return QStringLiteral("its lock file %1 names no process (it is empty or holds something "
                              "else), so whether another program uses the port cannot be told. "
                              "If none does, remove the file.")
            .arg(error.lockFile);
    case Code::LockStale:
        return QStringLiteral("its lock file %1 is stale (process %2 has ended), but cannot be "
                              "removed: %3")
            .arg(error.lockFile)
            .arg(error.lockHolder)
            .arg(sentence(error.reason));
    case Code::StaleLink:
        return QStringLiteral("it is the link of an rs232-monitor that has stopped, and the "
                              "pseudo-terminal it leads to may now be another program's.");
    // Of the codes that linkErrorText sends here, OpenFailed alone has no case above, so the
    // system's reason is the whole explanation.
    default:
        return sentence(error.reason);
    }
}

// What went wrong on writing, after "Cannot write to port …: ".
QString writeReason(const LinkError &error)
{
    using Code = LinkError::Code;
    switch (error.code) {
    case Code::WriteShut:
        return QStringLiteral("it is not open.");
    case Code::Stalled:
        // The text ends in a space because stallReport's words follow directly; the note on the
        // failed reopening brings its own leading space.
        return QStringLiteral("the device took no data for %1 ms. ").arg(error.limit.count()) +
               stallReport(error.stall, error.unconfirmed) +
               (error.reopenFailed ? QStringLiteral(" The port cannot be opened again.")
                                   : QString());
    case Code::EarlierPending:
        return QStringLiteral("the device has not yet taken the rest of an earlier message. "
                              "This message was not sent.");
    case Code::Gone:
        return QStringLiteral("the device is gone (unplugged or switched off).");
    // WriteFailed comes here. It can carry two reasons, one for the write and one for the
    // reopening after it, and both are shown.
    default:
        return sentence(error.reason) +
               (error.reopenFailed
                    ? QStringLiteral(" It cannot be opened again: ") + sentence(error.reopenReason)
                    : QString());
    }
}

} // namespace

QString portLabel(const QString &portName, const QString &devicePath)
{
    // The device only where it says more than the name: "\\.\COM42" needs no "(COM42)".
    const QString device = systemport::shownName(devicePath);
    // Both names are compared in the form shownName gives, but the label keeps portName as it was
    // given. The two-string arg() fills both places in one pass, so a "%2" within the port's name
    // stays plain text.
    return device.isEmpty() || device == systemport::shownName(portName)
               ? shownPath(portName)
               : QStringLiteral("%1 (%2)").arg(shownPath(portName), shownPath(device));
}

QString linkErrorText(const LinkError &error)
{
    using Code = LinkError::Code;
    // There is no default, so that a compiler which checks enum switches can name a code left
    // without a sentence.
    switch (error.code) {
    case Code::None:
        return {};
    case Code::NoPortName:
        return QStringLiteral("No port name is given. Type or pick the port to open.");
    case Code::NoSuchPort:
    case Code::NotSerial:
    case Code::Denied:
    case Code::InUse:
    case Code::StaleLink:
    case Code::LockUnreadable:
    case Code::LockStale:
    case Code::OpenFailed:
        // InUse on a port labelled COM5 gives "Cannot open port COM5: it is in use by another
        // program."
        return QStringLiteral("Cannot open port %1: %2").arg(portLabel(error), openReason(error));
    case Code::NoPortOpen:
        return QStringLiteral("No port is open.");
    case Code::ConfigureShut:
        return QStringLiteral("Cannot set the line of port %1: it is not open.")
            .arg(portLabel(error));
    case Code::LineRefused:
        return QStringLiteral("Cannot set the line of port %1 to %2 baud: %3")
            .arg(portLabel(error))
            .arg(error.baudRate)
            .arg(sentence(error.reason));
    case Code::WriteShut:
    case Code::WriteFailed:
    case Code::Gone:
    case Code::Stalled:
    case Code::EarlierPending:
        return QStringLiteral("Cannot write to port %1: %2")
            .arg(portLabel(error), writeReason(error));
    }
    return {};
}
