#include "EnterPresses.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace {

bool isEnter(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// Which window each Enter key went down in, until it comes up. A key that closes a box on its
// way down is still held when the box has gone, and a platform may then hand that held key to
// the window below as a new press (as seen under Wine): that is no press of the window's own.
class EnterKeysDown : public QObject
{
public:
    static EnterKeysDown &instance()
    {
        static auto *keys = new EnterKeysDown(qApp);
        return *keys;
    }

    // Whether this press of `key` began in `window`, rather than in a window before it.
    bool pressedIn(const QWidget *window, int key) const
    {
        const auto down = m_downIn.constFind(key);
        return down == m_downIn.cend() || down->data() == window;
    }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(receiver);
        if (!widget || !isEnter(key) || key->isAutoRepeat())
            return false;
        if (event->type() == QEvent::KeyRelease)
            m_downIn.remove(key->key());
        else if (!m_downIn.contains(key->key()))
            m_downIn.insert(key->key(), widget->window()); // the first to get it: the focus
        return false;
    }

private:
    explicit EnterKeysDown(QObject *parent)
        : QObject(parent)
    {
        qApp->installEventFilter(this);
    }

    QHash<int, QPointer<QWidget>> m_downIn;
};

class EnterFilter : public QObject
{
public:
    EnterFilter(QWidget *control, QPushButton *button)
        : QObject(control)
        , m_control(control)
        , m_button(button)
        , m_onButton(control == button)
    {
        EnterKeysDown::instance();
    }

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
                            (key->timestamp() != 0 && key->timestamp() == m_releasedAt) ||
                            !EnterKeysDown::instance().pressedIn(m_control->window(), key->key());
        m_held = true;
        if (!repeat && m_button && m_button->isEnabled())
            m_button->click();
        return true;
    }

private:
    QWidget *m_control; // the filter's parent, so never gone before it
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
