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
        , m_onButton(control == button)
    {}

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            m_held = false; // the key's release may go elsewhere
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Space too, on a button: Qt's buttons click at its release, which a repeat that Qt
        // did not mark brings as well.
        const bool pressKey = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                              (m_onButton && key->key() == Qt::Key_Space);
        if (!pressKey || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (event->type() == QEvent::KeyRelease) {
            m_held = false;
            m_releasedAt = key->timestamp();
            return key->key() == Qt::Key_Space;
        }
        // A held key would send the message again and again. Qt marks a repeat itself, but
        // not always: the X server repeats a key as a release and a press of the same moment,
        // and Qt's xcb platform marks the pair only when both reached it together.
        const bool repeat = key->isAutoRepeat() || m_held ||
                            (key->timestamp() != 0 && key->timestamp() == m_releasedAt);
        m_held = true;
        if (!repeat && m_button && m_button->isEnabled())
            m_button->click();
        return true;
    }

private:
    QPointer<QPushButton> m_button;
    bool m_onButton;
    bool m_held = false; // pressed, and not released since
    quint64 m_releasedAt = 0;
};

} // namespace

void pressOnEnter(QWidget *control, QPushButton *button)
{
    control->installEventFilter(new EnterFilter(control, button));
}
