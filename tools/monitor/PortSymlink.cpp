#include "PortSymlink.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

PortSymlink::PortSymlink(QString path, QString target)
    : m_path(std::move(path))
    , m_target(std::move(target))
{}

std::unique_ptr<PortSymlink> PortSymlink::create(const QString &path, const QString &target,
                                                 QString *error)
{
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) !=
        0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    return std::unique_ptr<PortSymlink>(new PortSymlink(path, target));
}

PortSymlink::~PortSymlink()
{
    const QByteArray link = QFile::encodeName(m_path);
    char pointsAt[4096] = {};
    const ssize_t length = ::readlink(link.constData(), pointsAt, sizeof pointsAt - 1);
    if (length > 0 && QFile::decodeName(QByteArray(pointsAt, length)) == m_target)
        ::unlink(link.constData());
}
