#include "ErrorBoxCatcher.h"

#include <QApplication>
#include <QMessageBox>

ErrorBoxCatcher::ErrorBoxCatcher()
{
    m_poll.setInterval(5);
    connect(&m_poll, &QTimer::timeout, this, &ErrorBoxCatcher::answer);
    m_poll.start();
}

QStringList ErrorBoxCatcher::texts() const
{
    QStringList texts;
    for (const Box &box : m_boxes)
        texts << box.text;
    return texts;
}

void ErrorBoxCatcher::answer()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    m_boxes.append({box->windowTitle(), box->text(), box->icon() == QMessageBox::Critical});
    box->done(QMessageBox::Ok);
}
