#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>

// Gathers the bytes a sender puts on the line into messages and prints one line per message.
// The protocol has no delimiters, so a message ends when the line stays idle for `gap`.
class Monitor : public QObject
{
public:
    explicit Monitor(std::chrono::milliseconds gap);

    // `lineDifferences` reports how the sender's line differs from the device's; it is asked
    // when the first byte of each message arrives. Without it the line is not checked.
    void checkLineWith(std::function<QStringList()> lineDifferences);

    void receive(const QByteArray &bytes);
    // Prints a message still being gathered, as on shutdown.
    void flush();

private:
    void checkLine();

    QTimer m_idle;
    QByteArray m_pending;
    QDateTime m_firstByte;
    std::function<QStringList()> m_lineSettings;
    QStringList m_lastDifferences;
};
