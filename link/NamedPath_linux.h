#pragma once

#include <QString>

namespace systemport {

// The path that a port name gives, before any link on it is followed: a bare name ("ttyUSB0")
// under /dev, a relative path under this folder, an absolute one as it is. Qt would read a
// relative path as a name under /dev; the operator meant this folder.
QString namedPath(const QString &portName);

} // namespace systemport
