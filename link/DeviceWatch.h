#pragma once

#include <QObject>
#include <QString>

#include <memory>

// Tells at once, through the event loop and without polling, when the device of an open port
// goes away, and when something changes where the port's name is (a device or link made,
// moved in, or its owner or mode changed), which is when the same adapter may be back. On
// Linux it watches the folders of the device and of the name with inotify; on Windows it
// reads the system's WM_DEVICECHANGE broadcasts for ports. Elsewhere it never reports.
class DeviceWatch : public QObject
{
    Q_OBJECT

public:
    explicit DeviceWatch(QObject *parent = nullptr);
    ~DeviceWatch() override;

    // Watches the port named `portName` (as the operator gave it), whose device is
    // `devicePath` (systemport::devicePath()), in place of whatever was watched before.
    // deviceGone() comes at most once per call.
    void watch(const QString &portName, const QString &devicePath);
    void stop();

Q_SIGNALS:
    void deviceGone();
    void nameChanged();

private:
    struct System;
    std::unique_ptr<System> m_system;
};
