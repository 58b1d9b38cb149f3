#include "RealInput.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QWidget>

#include <windows.h>

#include <thread>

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

void mouse(DWORD flags, LONG x = 0, LONG y = 0)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = x;
    input.mi.dy = y;
    input.mi.dwFlags = flags;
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

void click(const QWidget *widget)
{
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    // Absolute positions run from 0 to 65535 across the primary screen.
    const auto scaled = [](int pixel, int size) {
        return static_cast<LONG>((pixel * 65535 + size / 2) / (size - 1));
    };
    mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, scaled(at.x(), GetSystemMetrics(SM_CXSCREEN)),
          scaled(at.y(), GetSystemMetrics(SM_CYSCREEN)));
    mouse(MOUSEEVENTF_LEFTDOWN);
    mouse(MOUSEEVENTF_LEFTUP);
}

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

void holdKey(unsigned short virtualKey, std::chrono::milliseconds held, int rate)
{
    const QDeadlineTimer end(held);
    const auto pause = std::chrono::milliseconds(1000 / rate);
    // The presses come from a thread of their own, so that the window goes on taking them
    // while the key is held.
    std::thread keyboard([&] {
        do {
            keyDown(virtualKey);
            std::this_thread::sleep_for(pause);
        } while (!end.hasExpired());
    });
    while (!end.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    keyboard.join();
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
