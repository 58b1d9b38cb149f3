#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

// A private X server for tests of the window on the real xcb platform: an Xvfb of this
// process's own, on a display number it picks itself (-displayfd), so that suites running at
// once never meet. It ends with this object, or with the test process if that dies first.
// Input reaches the window as a person's would, through the server (XTest, by xdotool).
class XDisplay
{
public:
    // Starts the server and points DISPLAY at it; aborts the test run when it cannot. Made
    // before the QApplication, which connects to the display it names.
    XDisplay();
    ~XDisplay();

    XDisplay(const XDisplay &) = delete;
    XDisplay &operator=(const XDisplay &) = delete;

    QString name() const { return m_name; }

    // Runs an X client of the system (xdotool, xset) on this display while the event loop
    // goes on, so that the window takes the input as it comes; false when it failed.
    bool run(const QString &program, const QStringList &arguments);

private:
    pid_t m_server = -1;
    QString m_name;
};
