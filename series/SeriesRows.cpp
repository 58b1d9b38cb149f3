/*
 * Gives CSV cells their meaning: the header row becomes the role of each column, and each later
 * row the messages of one step. readSeriesHeader() runs once, and the Header it returns then goes
 * with every row to notSent() and rowMessages(). These index cells by the header's positions
 * without checking, so a row must first be known to have the header's width, as Cursor::nextRow()
 * makes sure. Faults are returned, not thrown, and the first one found ends the reading.
 */
#include "SeriesRows.h"

#include "Messages.h"
#include "SeriesText.h"
#include "ShownText.h"

#include <QRegularExpression>

namespace {

// How a header name reads as a time column. OtherUnit is kept apart from None so that "t [ms]" is
// refused for its unit and not as an unknown channel.
enum class TimeName
{
    None,      // no time column's name
    Seconds,   // t, time (any case), or either with [s] or (s)
    OtherUnit, // t [ms], time (min): a unit the column is not read in
};

// How people head a column of times; `time` alone is the journal's wall clock in a journal.
TimeName timeName(const QString &name, bool journal)
{
    // Group 2 is a unit in square brackets and group 3 one in round brackets, both without the
    // blanks around them: "Time [ s ]" gives "s".
    static const QRegularExpression pattern(
        QStringLiteral("^(t|time)\\s*(?:\\[\\s*([^\\]]*?)\\s*\\]|\\(\\s*([^)]*?)\\s*\\))?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return TimeName::None;
    const QString unit = match.hasCaptured(2) ? match.captured(2) : match.captured(3);
    // Bare means no brackets at all. "t []" has brackets with an empty unit, so it is not bare and
    // ends as OtherUnit.
    const bool bare = !match.hasCaptured(2) && !match.hasCaptured(3);
    // Only the bare name gives way to the journal's column; with a unit, as in "time [s]", it is a
    // time column in a journal too.
    if (bare && journal && journalColumnNamed(name.toStdString()))
        return TimeName::None;
    if (bare || unit.compare(QLatin1String("s"), Qt::CaseInsensitive) == 0)
        return TimeName::Seconds;
    return TimeName::OtherUnit;
}

// A journal's header names its message or outcome column; its `time` is then the wall clock.
bool namesJournal(const CsvRecord &record)
{
    // The whole header is searched before any column is judged, since the naming column may stand
    // after `time`.
    for (const std::string &field : record.fields) {
        const std::optional<JournalColumn> column =
            journalColumnNamed(QString::fromUtf8(field).trimmed().toStdString());
        if (column == JournalColumn::Message || column == JournalColumn::Outcome)
            return true;
    }
    return false;
}

// The cell of a journal's column in this row; empty without the column.
QString journalCell(const CsvRecord &record, int index)
{
    // A negative index means that the header lacks the column.
    return index < 0 ? QString()
                     : QString::fromStdString(record.fields[static_cast<std::size_t>(index)]);
}

} // namespace

QString shownCell(const std::string &cell)
{
    return shownText(QString::fromUtf8(cell));
}

std::optional<SeriesFault::Code> cellFault(const std::string &cell)
{
    // A byte order mark is well-formed UTF-8, so the test after this one would let it through.
    if (cell.find("\xEF\xBB\xBF") != std::string::npos)
        return SeriesFault::Code::ByteOrderMark;
    if (!isUtf8(cell))
        return SeriesFault::Code::NotUtf8;
    return {};
}

SeriesHeaderReading readSeriesHeader(const CsvRecord &record)
{
    Series::Header header;
    // The header goes back as far as it was read, along with the fault; the caller must look at
    // the fault before using it.
    const auto fault = [&header, &record](int column, SeriesFault::Code code,
                                          const QString &cell = {}) {
        SeriesFault found{code, record.row, column};
        found.cell = cell;
        return SeriesHeaderReading{header, found};
    };
    header.width = record.fields.size();
    const bool journal = namesJournal(record);
    // Indexed by channel number, which starts at 1, so slot 0 stays unused.
    std::vector<bool> seen(channelCount + 1, false);
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
        const int column = static_cast<int>(i) + 1;
        if (const std::optional<SeriesFault::Code> cell = cellFault(record.fields[i]))
            return fault(column, *cell);
        const std::string name = QString::fromUtf8(record.fields[i]).trimmed().toStdString();
        const QString named = QString::fromStdString(name);
        if (const TimeName time = timeName(named, journal); time != TimeName::None) {
            // The unit is judged before the place: "t [ms]" in the third column is reported for
            // its unit.
            if (time == TimeName::OtherUnit)
                return fault(column, SeriesFault::Code::TimeUnit, shownCell(name));
            // This also catches a second time column, as it cannot be the first cell.
            if (i != 0)
                return fault(column, SeriesFault::Code::TimeNotFirst, shownCell(name));
            header.timeColumn = true;
            continue;
        }
        const JournalHeader::Cell journalCell = header.journal.take(name, static_cast<int>(i));
        if (journalCell == JournalHeader::Cell::Twice)
            return fault(column, SeriesFault::Code::NamedTwice, named);
        if (journalCell == JournalHeader::Cell::Taken) {
            // The 0 keeps the list in step with the columns, one entry for each column after the
            // time; without it rowMessages() would put later values in the wrong channels.
            header.channels.push_back(0);
            continue;
        }
        const std::optional<Channel> channel = channelNamed(name);
        if (!channel)
            return fault(column, SeriesFault::Code::NoChannel, shownCell(name));
        if (seen[static_cast<std::size_t>(channel->number)])
            return fault(column, SeriesFault::Code::NamedTwice, named);
        seen[static_cast<std::size_t>(channel->number)] = true;
        header.channels.push_back(channel->number);
    }
    // A journal that names its messages needs no channel column, as its rows say what to send.
    if (std::find(seen.begin(), seen.end(), true) == seen.end() && !header.journal.namesMessages())
        return fault(1, SeriesFault::Code::NoChannelNamed);
    return {header, {}};
}

QString notSent(const CsvRecord &record, const Series::Header &header)
{
    const QString reason = notSentBecause(journalCell(record, header.journal.outcome));
    return reason.isEmpty() ? QString() : shownText(reason);
}

std::optional<SeriesFault> rowMessages(const CsvRecord &record, const Series::Header &header,
                                       bool allChannels, SeriesStep &step)
{
    // The channel list leaves out the time column, so cell i belongs to entry i - first.
    const std::size_t first = header.timeColumn ? 1 : 0;
    const QString named = journalCell(record, header.journal.message);
    // Values are indexed by channel number less 1, but columnOf by the number itself; columnOf
    // leads from a channel back to its cell when a fault must be placed.
    QStringList values(channelCount, QString());
    std::vector<int> columnOf(channelCount + 1, 0);
    bool any = false;
    for (std::size_t i = first; i < record.fields.size(); ++i) {
        const int column = static_cast<int>(i) + 1;
        const std::string &cell = record.fields[i];
        const int number = header.channels[i - first];
        // An empty cell leaves its channel out, and 0 marks a journal column, which is read by
        // name through journalCell().
        if (cell.empty() || number == 0)
            continue;
        if (const std::optional<SeriesFault::Code> fault = cellFault(cell))
            return SeriesFault{*fault, record.row, column};
        const QString value = QString::fromUtf8(cell);
        values[number - 1] = value;
        columnOf[static_cast<std::size_t>(number)] = column;
        // In a row that names its message the values are only gathered here; rowMessage() judges
        // them together below.
        if (!named.isEmpty())
            continue;
        // Each value is checked alone, so that the fault is placed in its cell.
        const SentMessage message = channelSend(number, value);
        if (!message.built.ok()) {
            SeriesFault fault{SeriesFault::Code::BadValue, record.row, column};
            fault.detail = message.built.error();
            return fault;
        }
        // In all-channels mode the message just built serves only as a check; the one that is sent
        // is made after the loop.
        if (!allChannels)
            step.messages << message;
        any = true;
    }
    if (!named.isEmpty()) {
        // The named message replaces any sends by channel, and allChannels has no effect on such a
        // row. A fault is placed at the cell of the channel it concerns, or else at the message
        // column, whose index counts from 0, hence the + 1.
        const RowMessage row = rowMessage(shownText(named), values);
        if (!row.ok()) {
            SeriesFault fault{SeriesFault::Code::BadMessage, record.row,
                              row.channel ? columnOf[static_cast<std::size_t>(row.channel)]
                                          : header.journal.message + 1};
            fault.detail = row.error;
            return fault;
        }
        step.messages << row.message;
        return {};
    }
    // A row without values adds no message even in this mode, yet it remains a step and keeps its
    // time.
    if (allChannels && any)
        step.messages << allChannelsSend(values);
    return {};
}
