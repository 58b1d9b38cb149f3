#pragma once

#include <QString>

#include <chrono>

class QWidget;

// Input as a person gives it, through the system's input queue (SendInput): Windows, or
// Wine's server, routes it to the window under the pointer or with the focus, makes the
// window messages, and Qt's platform plugin turns them into events. Nothing is posted to a
// widget directly, so focus, activation, modality and key repeat take part as they do for a
// person. Each call returns once the system has taken the input, not once the window has
// seen it: settle() waits for that.
namespace realinput {

// Moves the pointer to the middle of `widget` and clicks the left button there.
void click(const QWidget *widget);
// Presses and releases a key, by its virtual-key code (VK_RETURN).
void pressKey(unsigned short virtualKey);
void keyDown(unsigned short virtualKey);
void keyUp(unsigned short virtualKey);
// Holds a key for `held`, repeating it as the keyboard does (`rate` presses a second), then
// lets it go.
void holdKey(unsigned short virtualKey, std::chrono::milliseconds held, int rate);
// Types `text` key by key, as on a US keyboard; ASCII only.
void type(const QString &text);

// Waits until the window has handled all the input given before: a key that nothing uses is
// sent last and the wait ends when Qt has delivered it. False if it never came.
bool settle();

} // namespace realinput
