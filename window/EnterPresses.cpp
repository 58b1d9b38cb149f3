#include "EnterPresses.h"

#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace {

class EnterFilter : public QObject
{
public:
    EnterFilter(QWidget *control, QPushButton *button)
        : QObject(control)
        , m_button(button)
    {}

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // A held key would send the message again and again.
        if (!key->isAutoRepeat() && m_button && m_button->isEnabled())
            m_button->click();
        return true;
    }

private:
    QPointer<QPushButton> m_button;
};

} // namespace

void pressOnEnter(QWidget *control, QPushButton *button)
{
    control->installEventFilter(new EnterFilter(control, button));
}
