#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

// Files as the journal suites read and make them.

// All of a file; empty when it cannot be read.
inline QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(text), text.size());
}

// The rows of a journal after its header: each one's cells from `fromCell` on (from 0),
// up to `cells` of them (-1: all).
inline QStringList journalRows(const QByteArray &journal, int fromCell, int cells = -1)
{
    QStringList rows;
    for (const QByteArray &line : journal.split('\n').mid(1)) {
        if (!line.isEmpty())
            rows << QString::fromUtf8(line).section(',', fromCell,
                                                    cells < 0 ? -1 : fromCell + cells - 1);
    }
    return rows;
}

// What each row sent and how, without its times: from the message cell on.
inline QStringList rowsWithoutTimes(const QByteArray &journal)
{
    return journalRows(journal, 2);
}
