#include "BoxAnswerer.h"

#include "RealInput.h"

#include <QApplication>
#include <QMessageBox>

BoxAnswerer::BoxAnswerer(int returns)
    : m_returnsLeft(returns)
{
    m_clock.start();
    m_poll.setInterval(5);
    connect(&m_poll, &QTimer::timeout, this, &BoxAnswerer::answer);
    m_poll.start();
}

QStringList BoxAnswerer::texts() const
{
    QStringList texts;
    for (const Box &box : m_boxes)
        texts << box.text;
    return texts;
}

void BoxAnswerer::answer()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || box == m_answered)
        return;
    // Return goes where the focus is: the box's own button, once the box is active.
    if (QApplication::activeWindow() != box)
        return;
    m_boxes.append({box->windowTitle(), box->text(), box->icon() == QMessageBox::Critical, now()});
    m_answered = box;
    const bool byKey = m_returnsLeft-- > 0;
    connect(box, &QObject::destroyed, this, [this, box, byKey] {
        if (m_answered == box)
            m_answered = nullptr;
        // A person lets the key go only after the box has gone.
        if (byKey)
            realinput::give("keyup Return");
    });
    if (byKey)
        realinput::give("keydown Return");
    else
        box->done(QMessageBox::Ok);
}
