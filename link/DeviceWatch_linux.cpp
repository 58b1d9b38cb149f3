#include "DeviceWatch.h"

#include "NamedPath_linux.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// A folder's entries coming and going, and the entries' owner and mode (udev gives a new node
// its group a moment after the kernel made it), and the folder itself going.
constexpr uint32_t watchedEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

} // namespace

struct DeviceWatch::System
{
    int inotify = -1;
    QSocketNotifier *notifier = nullptr;
    int deviceFolder = -1;
    QByteArray deviceEntry;
    bool gone = false;
    QString name;
    int nameFolder = -1; // the name's folder, or the nearest one above it that exists
    QByteArray nameEntry;

    int add(const QString &folder) const
    {
        return inotify_add_watch(inotify, QFile::encodeName(folder).constData(), watchedEvents);
    }

    // Where the name will appear: in its folder, which itself may come back only with the
    // adapter (udev removes an empty /dev/serial/by-id).
    void watchName()
    {
        QString folder = QFileInfo(name).path();
        QString entry = QFileInfo(name).fileName();
        while (!QFileInfo(folder).isDir() && folder != QLatin1String("/")) {
            entry = QFileInfo(folder).fileName();
            folder = QFileInfo(folder).path();
        }
        const int previous = nameFolder;
        nameFolder = add(folder);
        nameEntry = QFile::encodeName(entry);
        if (previous >= 0 && previous != nameFolder && previous != deviceFolder)
            inotify_rm_watch(inotify, previous);
    }
};

DeviceWatch::DeviceWatch(QObject *parent)
    : QObject(parent)
    , m_system(std::make_unique<System>())
{}

DeviceWatch::~DeviceWatch()
{
    stop();
}

void DeviceWatch::watch(const QString &portName, const QString &devicePath)
{
    stop();
    System &s = *m_system;
    s.inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (s.inotify < 0)
        return;
    s.deviceFolder = s.add(QFileInfo(devicePath).path());
    s.deviceEntry = QFile::encodeName(QFileInfo(devicePath).fileName());
    s.gone = false;
    // Cleaned, as watchName() climbs it folder by folder.
    s.name = QDir::cleanPath(systemport::namedPath(portName));
    s.nameFolder = -1;
    s.watchName();
    s.notifier = new QSocketNotifier(s.inotify, QSocketNotifier::Read, this);
    connect(s.notifier, &QSocketNotifier::activated, this, [this] {
        System &w = *m_system;
        bool gone = false;
        bool changed = false;
        alignas(inotify_event) char buffer[4096];
        ssize_t length = 0;
        while ((length = ::read(w.inotify, buffer, sizeof buffer)) > 0) {
            for (char *at = buffer; at < buffer + length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                at += sizeof(inotify_event) + event->len;
                const QByteArray entry(event->len ? event->name : "");
                if (event->wd == w.deviceFolder &&
                    (((event->mask & (IN_DELETE | IN_MOVED_FROM)) != 0 && entry == w.deviceEntry) ||
                     (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0))
                    gone = true;
                if (event->wd == w.nameFolder &&
                    (entry == w.nameEntry || (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) != 0))
                    changed = true;
            }
        }
        if (changed)
            w.watchName();
        if (gone && !w.gone) {
            w.gone = true;
            Q_EMIT deviceGone();
        }
        // A slot of deviceGone() may have stopped the watch.
        if (changed && m_system->inotify >= 0)
            Q_EMIT nameChanged();
    });
}

void DeviceWatch::stop()
{
    System &s = *m_system;
    if (s.notifier) {
        // Called from the notifier's own signal too, so it goes once that has returned.
        s.notifier->setEnabled(false);
        s.notifier->deleteLater();
        s.notifier = nullptr;
    }
    if (s.inotify >= 0)
        ::close(s.inotify);
    s.inotify = -1;
    s.deviceFolder = -1;
    s.nameFolder = -1;
}
