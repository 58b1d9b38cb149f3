#include "Journal.h"

#include "JournalFile.h"
#include "JournalFormat.h"
#include "JournalHistory.h"
#include "SystemText.h"

#include <QFile>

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

QString emptyJournalText()
{
    return QStringLiteral("--journal takes a file name, or - for standard output.");
}

namespace {

// The journal's lock, from here to the end of the scope.
class HeldLock
{
public:
    explicit HeldLock(JournalFile &file)
        : m_file(file)
        , m_held(file.lock())
    {}
    ~HeldLock() { m_file.unlock(); }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;
    bool held() const { return m_held; }

private:
    JournalFile &m_file;
    bool m_held;
};

QString leftOutText()
{
    return QStringLiteral(" The sending goes on; its rows are left out of the journal until it "
                          "can be written again.");
}

QString writtenAgainText(const QString &name, long long leftOut)
{
    return leftOut == 1
               ? QStringLiteral("The journal %1 is written again; 1 row was left out of it.")
                     .arg(name)
               : QStringLiteral("The journal %1 is written again; %2 rows were left out of it.")
                     .arg(name)
                     .arg(leftOut);
}

} // namespace

Journal::Journal(JournalClock clock)
    : m_clock(std::move(clock))
{}

Journal::~Journal() = default;

MadeObject<Journal> Journal::open(const QString &path, JournalClock clock, JournalDialect dialect)
{
    std::unique_ptr<Journal> journal(new Journal(std::move(clock)));
    const bool toStandardOutput = path == QLatin1String("-");
    journal->m_name = toStandardOutput ? QStringLiteral("standard output") : path;
    MadeObject<JournalFile> opened = JournalFile::open(path);
    if (!opened.made)
        return {
            nullptr,
            QStringLiteral("Cannot open the journal %1: %2").arg(journal->m_name, opened.error)};
    journal->m_file = std::move(opened.made);
    JournalFile &file = *journal->m_file;

    // Held from the look at the file to its header, so that of two programs that start one
    // journal at once, one writes the header and the other sees it.
    const HeldLock lock(file);
    if (!lock.held())
        return {
            nullptr,
            QStringLiteral("Cannot lock the journal %1: %2").arg(journal->m_name, file.error())};
    JournalHistory history;
    // Only a file is read: a pipe or a terminal has nothing to say.
    if (file.isRegular()) {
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
    if (history.empty && !journal->append(mark + journalHeader(journal->m_dialect))) {
        // A file that cannot take its header stops the program before anything is sent; a
        // stream whose reader has gone (| true) is a warning, and the sending goes on.
        if (file.isRegular())
            return {nullptr, journal->lastError()};
        journal->m_notice = journal->m_lastError + leftOutText();
        journal->m_leftOut = 1;
    }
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
    const bool written = write(journalLine(row, m_dialect));
    if (written)
        m_notice = m_leftOut == 0 ? QString() : writtenAgainText(m_name, m_leftOut);
    else if (m_leftOut == 0)
        m_notice = m_lastError + leftOutText();
    else
        m_notice.clear();
    m_leftOut = written ? 0 : m_leftOut + 1;
    return written;
}

bool Journal::write(const QByteArray &line)
{
    const HeldLock lock(*m_file);
    if (!lock.held()) {
        m_lastError = QStringLiteral("Cannot lock the journal %1: %2").arg(m_name, m_file->error());
        return false;
    }
    return append(line);
}

bool Journal::append(const QByteArray &line)
{
    // Whatever cut the file short, this program or another, the row starts on a line of its
    // own rather than finish someone else's.
    const bool ownLine = !m_lineBreakOwed && m_file->endsWithLineBreak();
    const JournalFile::Append done = m_file->append(ownLine ? line : m_dialect.lineEnd + line);
    m_lineBreakOwed = done == JournalFile::Append::Part;
    if (done == JournalFile::Append::Whole)
        return true;
    m_lastError = QStringLiteral("Cannot write the journal %1: %2").arg(m_name, m_file->error());
    return false;
}
