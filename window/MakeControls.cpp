/*
 * Builds buttons owned by their Qt parent and gives controls their accessible texts; connecting
 * clicks is left to the caller.
 */
#include "MakeControls.h"

#include "EnterPresses.h"

#include <QPushButton>

void describe(QWidget *control, const AccessibleText &text)
{
    control->setAccessibleName(text.name);
    control->setAccessibleDescription(text.description);
}

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption,
                        const QRect &rect, const AccessibleText &text)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(rect);
    describe(button, text);
    // Being both control and target makes the filter take Space too.
    pressOnEnter(button, button);
    return button;
}
