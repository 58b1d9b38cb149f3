#pragma once

#include <QString>
#include <QTemporaryDir>

class PtyDevice;

// A name for a device that a test can take away and give to another device, as udev's by-id
// links are: a symlink in a folder of the test's. Declare it after the ptys it points at, so
// that it is removed before they close.
class PortLink
{
public:
    PortLink();
    ~PortLink();

    PortLink(const PortLink &) = delete;
    PortLink &operator=(const PortLink &) = delete;

    QString path() const { return m_dir.filePath("port"); }
    QString folder() const { return m_dir.path(); }
    // The link points at `device` from now on; false when it could not be made.
    bool pointAt(const PtyDevice &device);
    void remove();

private:
    QTemporaryDir m_dir;
};
