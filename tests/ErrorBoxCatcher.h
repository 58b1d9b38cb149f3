#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

// Answers every modal message box that opens while it lives, as the operator would by
// pressing OK, and keeps what each one said. Lets a test click through failures that the
// window reports in its standard error box.
class ErrorBoxCatcher : public QObject
{
public:
    ErrorBoxCatcher();

    struct Box
    {
        QString title;
        QString text;
        bool critical;
    };

    const QList<Box> &boxes() const { return m_boxes; }
    QStringList texts() const;

private:
    void answer();

    QTimer m_poll;
    QList<Box> m_boxes;
};
