#include "RealInput.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>

#include <windows.h>

namespace realinput {

namespace {

void send(INPUT input)
{
    SendInput(1, &input, sizeof input);
}

void key(WORD virtualKey, bool down)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    send(input);
}

// Sees the key that settle() sends, wherever the focus is.
class Marker : public QObject
{
public:
    bool seen = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
            static_cast<QKeyEvent *>(event)->nativeVirtualKey() == VK_F24)
            seen = true;
        return false;
    }
};

} // namespace

void keyDown(unsigned short virtualKey)
{
    key(virtualKey, true);
}

void keyUp(unsigned short virtualKey)
{
    key(virtualKey, false);
}

void pressKey(unsigned short virtualKey)
{
    keyDown(virtualKey);
    keyUp(virtualKey);
}

void type(const QString &text)
{
    for (const QChar c : text) {
        const SHORT code = VkKeyScanW(c.unicode());
        const bool shift = (code >> 8) & 1;
        if (shift)
            keyDown(VK_SHIFT);
        pressKey(static_cast<unsigned short>(code & 0xFF));
        if (shift)
            keyUp(VK_SHIFT);
    }
}

bool settle()
{
    Marker marker;
    qApp->installEventFilter(&marker);
    // Qt drops a key for a window that a box blocks, and the box may open on the way: the key
    // goes again until one arrives. Any that arrives came after all that was given before.
    const QDeadlineTimer deadline(10000);
    while (!marker.seen && !deadline.hasExpired()) {
        pressKey(VK_F24);
        const QDeadlineTimer again(100);
        while (!marker.seen && !again.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    qApp->removeEventFilter(&marker);
    return marker.seen;
}

} // namespace realinput
