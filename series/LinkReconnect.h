#pragma once

#include "AdapterIdentity.h"

#include <QString>

#include <chrono>
#include <functional>

class TBlockSerial;

// A play's --reconnect: after the device of the open port went away, waits for the same
// adapter to come back under the port's name and opens it again; a different adapter ends the
// wait and is never opened.
class LinkReconnect
{
public:
    // How the operator is warned, one sentence at a time, by the program that plays.
    using Warn = std::function<void(const QString &sentence)>;

    // Takes the identity of the adapter behind `link`, which is open, and warns when it has
    // none: such an adapter is never opened again.
    LinkReconnect(const TBlockSerial &link, std::chrono::milliseconds within,
                  std::function<bool()> stopRequested, Warn warn);

    // After a failed write or a lost line on `link`: true when its device had gone and the
    // same adapter is open on it again, said in a warning. Otherwise failure() says why not.
    bool again(TBlockSerial &link);
    // The link's own failure, and why the port was not opened again.
    QString failure() const { return m_failure; }

private:
    std::chrono::milliseconds m_within;
    std::function<bool()> m_stopRequested;
    Warn m_warn;
    AdapterIdentity m_identity;
    QString m_failure;
};
