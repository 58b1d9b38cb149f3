#pragma once

class QPushButton;
class QWidget;

// Enter (or Return) on `control` presses `button`, once per key press: on a focused button it
// presses that button, in a value box its channel's button. Qt's push buttons take Enter only
// when they are default buttons, which would draw them as such. Space on a button presses it
// the same way, once however long it is held.
void pressOnEnter(QWidget *control, QPushButton *button);
