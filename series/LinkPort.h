#pragma once

#include "LinkReconnect.h"
#include "PlayPort.h"
#include "TBlockSerial.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class LinkPort;

// The sender's link, open, or why it could not be opened.
struct OpenedLink
{
    std::unique_ptr<LinkPort> link;
    QString error; // for the operator, when `link` is none
};

// A play's port on the program's serial link.
class LinkPort : public PlayPort
{
public:
    // The port that `name` names, open and set to the device's line; none, with the reason,
    // when that fails.
    static OpenedLink open(const QString &name);

    // From now on an unplug is ridden out: reconnect() waits up to `within` for the same
    // adapter, and `warn` tells the operator of it. `stopRequested` may end the wait early.
    void reconnectWithin(std::chrono::milliseconds within, std::function<bool()> stopRequested,
                         LinkReconnect::Warn warn);

    bool write(const QByteArray &message) override;
    bool reopen() override;
    QString lastError() const override { return m_error; }
    bool lineLost() override;
    bool reconnect() override;

private:
    explicit LinkPort(QString name)
        : m_name(std::move(name))
    {}
    bool openLink();

    QString m_name;
    std::unique_ptr<TBlockSerial> m_link;
    QString m_error;
    std::optional<LinkReconnect> m_reconnect;
};
