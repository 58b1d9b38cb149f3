#pragma once

#include <QByteArray>
#include <QPoint>
#include <QString>

// Input as a person gives it: keys and clicks sent to the X server that Wine draws on
// (xdotool, through rs232-devicehost), which Wine takes as its keyboard and mouse, makes the
// window messages of, and routes to the window under the pointer or with the focus. Nothing
// is posted to a widget directly, so focus, activation, modality and key repeat take part as
// they do for a person. A call returns once the server has the input, not once the window has
// handled it: settle() waits for that.
namespace realinput {

// The words of an xdotool command, such as "key Return" or "type 12.5".
bool give(const QByteArray &command);
// Moves the pointer to `at` (screen pixels) and clicks the left button `count` times, `apart`
// milliseconds between them; returns once the window has handled the clicks.
bool click(QPoint at, int count = 1, int apart = 10);
// Types `text` key by key, spaces and all.
bool type(const QString &text);

// Waits until the window has handled all the input given before: a key that nothing uses
// comes last, in the same stream, and the wait ends when Qt has delivered it. False if it
// never came.
bool settle();

} // namespace realinput
