/*
 * Keeps one symlink in a temporary folder; pointAt() removes the old link first, because
 * QFile::link() does not overwrite.
 */
#include "PortLink.h"

#include "PtyDevice.h"

#include <QFile>

PortLink::PortLink() = default;

PortLink::~PortLink()
{
    remove();
}

bool PortLink::pointAt(const PtyDevice &device)
{
    remove();
    return m_dir.isValid() && QFile::link(device.slavePath(), path());
}

void PortLink::remove()
{
    QFile::remove(path());
}
