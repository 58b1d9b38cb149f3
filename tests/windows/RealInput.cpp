#include "RealInput.h"

#include "RemoteDevice.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>

#include <windows.h>

namespace realinput {

namespace {

// Sees the key that settle() sends, wherever the focus is.
class Marker : public QObject
{
public:
    bool seen = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
            static_cast<QKeyEvent *>(event)->nativeVirtualKey() == VK_F12)
            seen = true;
        return false;
    }
};

// Sees a click's release arrive, at any window, also one over a disabled control.
class ReleaseSeen : public QObject
{
public:
    bool seen = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            seen = true;
        return false;
    }
};

} // namespace

bool click(QPoint at, int count, int apart)
{
    ReleaseSeen release;
    qApp->installEventFilter(&release);
    const bool given = give(QStringLiteral("mousemove --sync %1 %2 click --repeat %3 --delay %4 1")
                                .arg(at.x())
                                .arg(at.y())
                                .arg(count)
                                .arg(apart)
                                .toLatin1());
    // Qt may take a click after a key that came behind it, so settle() alone does not tell.
    const QDeadlineTimer deadline(10000);
    while (given && !release.seen && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    qApp->removeEventFilter(&release);
    return given && release.seen && settle();
}

bool give(const QByteArray &command)
{
    return RemoteDevice::xInput(command);
}

bool type(const QString &text)
{
    return RemoteDevice::xType(text.toUtf8());
}

bool settle()
{
    Marker marker;
    qApp->installEventFilter(&marker);
    // Qt drops a key for a window that a box blocks, and the box may open on the way: the key
    // goes again until one arrives. Any that arrives came after all that was given before.
    const QDeadlineTimer deadline(10000);
    while (!marker.seen && !deadline.hasExpired()) {
        if (!give("key F12"))
            break;
        const QDeadlineTimer again(100);
        while (!marker.seen && !again.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    qApp->removeEventFilter(&marker);
    return marker.seen;
}

} // namespace realinput
