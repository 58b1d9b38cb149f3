#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// The window's controls, found as a screen reader or a user finds them: by their object names,
// which are the program's own names for them ("OpenRS", "port", "Edit2", "Button17").
template <typename Control> Control *findControl(const QWidget &window, const QString &name)
{
    auto *control = window.findChild<Control *>(name);
    if (!control)
        qFatal("the window has no control named %s", qPrintable(name));
    return control;
}

inline QComboBox *findPortBox(const QWidget &window)
{
    return findControl<QComboBox>(window, QStringLiteral("port"));
}

inline QPushButton *findButton(const QWidget &window, const QString &name)
{
    return findControl<QPushButton>(window, name);
}

// The value box and the button of channel `number`, 1 to 16.
inline QLineEdit *findValueBox(const QWidget &window, int number)
{
    return findControl<QLineEdit>(window, QStringLiteral("Edit%1").arg(number));
}

// Types any text, one key press per character; QTest::keyClicks takes ASCII only.
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

inline QPushButton *findChannelButton(const QWidget &window, int number)
{
    return findButton(window, QStringLiteral("Button%1").arg(number));
}
