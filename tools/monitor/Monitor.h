#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

// Gathers the bytes a sender puts on the line into messages and prints one line per message.
// The protocol has no delimiters, so a message ends when the line stays idle for `gap`. A run
// of bytes longer than any message is kept only as far as `longestKept` and reported as
// overlong, so that a sender that never pauses cannot fill the memory.
class Monitor : public QObject
{
public:
    Monitor(std::chrono::milliseconds gap, std::function<void(const QByteArray &line)> print);

    // `lineDifferences` reports how the sender's line differs from the device's, or none when
    // the settings it used could not be read; it is asked when the first byte of each message
    // arrives. Without it the line is not checked.
    void checkLineWith(std::function<std::optional<QStringList>()> lineDifferences);

    void receive(const QByteArray &bytes);
    // Prints a message still being gathered, as on shutdown.
    void flush();

    // The most bytes of one message that are kept; beyond, they are only counted.
    static constexpr qsizetype longestKept = 1024;

private:
    void checkLine();

    QTimer m_idle;
    QElapsedTimer m_sinceLastBytes;
    std::chrono::milliseconds m_gap;
    std::function<void(const QByteArray &)> m_print;
    QByteArray m_pending;
    qint64 m_pendingSize = 0; // all bytes of the message, kept or not
    QDateTime m_firstByte;
    std::function<std::optional<QStringList>()> m_lineDifferences;
    QStringList m_lastDifferences;
};
