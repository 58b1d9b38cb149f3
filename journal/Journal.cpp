#include "Journal.h"

#include "JournalFormat.h"
#include "JournalHistory.h"
#include "SystemText.h"

#include <QFileInfo>

#include <cstdio>

using std::chrono::milliseconds;

JournalClock systemJournalClock()
{
    return {[] {
                return std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::steady_clock::now().time_since_epoch());
            },
            [] {
                return QDateTime::currentDateTime();
            }};
}

Journal::Journal(JournalClock clock)
    : m_clock(std::move(clock))
{}

OpenedJournal Journal::open(const QString &path, JournalClock clock, JournalDialect dialect)
{
    std::unique_ptr<Journal> journal(new Journal(std::move(clock)));
    const bool toStandardOutput = path == QLatin1String("-");
    journal->m_name = toStandardOutput ? QStringLiteral("standard output") : path;
    // Unbuffered: each row is one write of the system, done before record() returns.
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    // A pipe or a device is written at its end anyway, and cannot seek to it.
    const QFileInfo file(path);
    if (!toStandardOutput && (!file.exists() || file.isFile()))
        mode |= QIODevice::Append;
    journal->m_file.setFileName(path);
    const bool opened =
        toStandardOutput ? journal->m_file.open(fileno(stdout), mode) : journal->m_file.open(mode);
    if (!opened)
        return {nullptr, QStringLiteral("Cannot open the journal %1: %2")
                             .arg(journal->m_name, sentence(journal->m_file.errorString()))};

    JournalHistory history;
    // Only a file with something in it is read: a pipe or a terminal has nothing to say.
    if (!toStandardOutput && journal->m_file.size() > 0) {
        QFile existing(path);
        if (!existing.open(QIODevice::ReadOnly))
            return {nullptr, QStringLiteral("Cannot read the journal %1: %2")
                                 .arg(journal->m_name, sentence(existing.errorString()))};
        history = readJournalHistory(existing);
    }
    if (!history.journal)
        return {nullptr, QStringLiteral("%1 is not a journal: its first line is not the journal's "
                                        "header. Name a new file, or an empty one.")
                             .arg(journal->m_name)};
    // A byte order mark is for a file that a spreadsheet opens; on a pipe or a console it
    // would be taken for text.
    if (toStandardOutput)
        dialect.byteOrderMark = false;
    journal->m_dialect = history.dialect.value_or(dialect);
    const QByteArray mark = dialect.byteOrderMark ? QByteArray(utf8ByteOrderMark) : QByteArray();
    if (history.empty && !journal->write(mark + journalHeader(journal->m_dialect)))
        return {nullptr, journal->lastError()};
    journal->m_lineBreakOwed = !history.endsWithLineBreak;
    if (history.start) {
        const milliseconds sinceStart(history.start->msecsTo(journal->m_clock.now()));
        journal->m_start = Mark{journal->m_clock.steady(), std::max(sinceStart, history.lastT)};
    }
    return {std::move(journal), {}};
}

bool Journal::record(const SentMessage &message, const QString &error,
                     std::optional<std::chrono::microseconds> began)
{
    using std::chrono::microseconds;
    const microseconds now = m_clock.steady();
    const microseconds steady = std::min(began.value_or(now), now);
    if (!m_start)
        m_start = Mark{steady, milliseconds(0)};
    const auto since =
        std::chrono::round<milliseconds>(std::max(steady - m_start->steady, microseconds(0)));
    // The wall clock of the same moment.
    const QDateTime time =
        m_clock.now().addMSecs(-std::chrono::round<milliseconds>(now - steady).count());
    const JournalRow row{m_start->t + since, time, message, error};
    QByteArray line = journalLine(row, m_dialect);
    if (m_lineBreakOwed)
        line.prepend(m_dialect.lineEnd);
    if (!write(line))
        return false;
    m_lineBreakOwed = false;
    return true;
}

bool Journal::write(const QByteArray &line)
{
    if (m_file.write(line) == line.size())
        return true;
    m_lastError = QStringLiteral("Cannot write the journal %1: %2")
                      .arg(m_name, sentence(m_file.errorString()));
    return false;
}
