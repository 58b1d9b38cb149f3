#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

// Answers every message box that opens while it lives as a person at the keyboard does: by
// pressing Return on the keyboard of the X server that Wine draws on, once the box has the
// focus. Keeps what
// each box said and when it opened. Only the first few boxes get a Return; any later one is
// closed from within, so that a Return that opens another box ends in a failed check rather
// than in an endless run of boxes.
class BoxAnswerer : public QObject
{
public:
    explicit BoxAnswerer(int returns = 20);

    struct Box
    {
        QString title;
        QString text;
        bool critical;
        qint64 shownAt; // ms on the answerer's clock
    };

    const QList<Box> &boxes() const { return m_boxes; }
    QStringList texts() const;
    // Milliseconds since the answerer started, on the clock of Box::shownAt.
    qint64 now() const { return m_clock.elapsed(); }

private:
    void answer();

    QTimer m_poll;
    QElapsedTimer m_clock;
    QList<Box> m_boxes;
    QObject *m_answered = nullptr; // the box last given a Return, until it closes
    int m_returnsLeft;
};
