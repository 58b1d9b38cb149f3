#pragma once

#include "LinkReconnect.h"
#include "Made.h"
#include "PlayPort.h"
#include "TBlockSerial.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A play's port on the program's serial link.
class LinkPort : public PlayPort
{
public:
    // The port that `name` names, open and set to the device's line; none, with the reason,
    // when that fails.
    static MadeObject<LinkPort> open(const QString &name);

    // From now on an unplug is ridden out: reconnect() waits up to `within` for the same
    // adapter, and `warn` tells the operator of it. `stopRequested` may end the wait early.
    void reconnectWithin(std::chrono::milliseconds within, std::function<bool()> stopRequested,
                         LinkReconnect::Warn warn);

    bool write(const QByteArray &message) override;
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
