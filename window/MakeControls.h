#pragma once

#include "AccessibleTexts.h"

#include <QRect>
#include <QString>

class QPushButton;
class QWidget;

// Gives `control` its accessible name and description.
void describe(QWidget *control, const AccessibleText &text);

// A button of the window: named `name` (its object name, by which tests and screen readers
// find it), captioned, placed at `rect`, described, and pressed by Enter when it has focus.
QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption,
                        const QRect &rect, const AccessibleText &text);
