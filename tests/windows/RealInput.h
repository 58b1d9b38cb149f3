#pragma once

#include <QString>

// Keys as a person gives them, through the system's input queue (SendInput): Windows, or
// Wine's server, routes them to the window with the focus, makes the window messages, and
// Qt's platform plugin turns them into events. Nothing is posted to a widget directly, so
// focus, activation and modality take part as they do for a person. Each call returns once
// the system has taken the input, not once the window has seen it: settle() waits for that.
namespace realinput {

// Presses and releases a key, by its virtual-key code (VK_RETURN).
void pressKey(unsigned short virtualKey);
void keyDown(unsigned short virtualKey);
void keyUp(unsigned short virtualKey);
// Types `text` key by key, as on a US keyboard; ASCII only.
void type(const QString &text);

// Waits until the window has handled all the input given before: a key that nothing uses is
// sent last and the wait ends when Qt has delivered it. False if it never came.
bool settle();

} // namespace realinput
