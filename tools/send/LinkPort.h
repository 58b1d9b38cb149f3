#pragma once

#include "PlayPort.h"
#include "TBlockSerial.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A play's port on the program's serial link.
class LinkPort : public PlayPort
{
public:
    // The port that `name` names, or else the one the window preselects, open and set to the
    // device's line; none, with the reason, when that fails.
    static OpenedPort open(const std::optional<QString> &name);

    bool write(const QByteArray &message) override;
    bool reopen() override;
    QString lastError() const override { return m_error; }

private:
    explicit LinkPort(QString name)
        : m_name(std::move(name))
    {}
    bool openLink();

    QString m_name;
    std::unique_ptr<TBlockSerial> m_link;
    QString m_error;
};
