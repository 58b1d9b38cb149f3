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
    // `lineSettings`, when given, reports how the sender's line differs from the device's; it
    // is asked when the first byte of each message arrives.
    Monitor(std::chrono::milliseconds gap, std::function<QStringList()> lineSettings);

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
