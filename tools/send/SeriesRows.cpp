/*
 * Turns CSV cells into channel numbers, messages and fault texts. readSeriesHeader works out once
 * what each column means; notSent and rowMessages then read rows by that layout, so they need a
 * header read without a fault and a row of the same width, which Series::Cursor::nextRow checks
 * first. Faults travel as text: an empty string means none, and atCell puts the place in front.
 */
#include "SeriesRows.h"

#include "Messages.h"
#include "SeriesText.h"
#include "ShownText.h"

namespace {

constexpr std::string_view timeColumn = "t";

// The cell of a journal's column in this row; empty without the column.
QString journalCell(const CsvRecord &record, int index)
{
    return index < 0 ? QString()
                     : QString::fromStdString(record.fields[static_cast<std::size_t>(index)]);
}

} // namespace

QString atCell(int row, int column, const QString &message)
{
    // The message goes in last, so a "%1" quoted from a cell is not taken for a place marker.
    return QStringLiteral("row %1, column %2: %3").arg(row).arg(column).arg(message);
}

QString shownCell(const std::string &cell)
{
    return shownText(QString::fromUtf8(cell));
}

QString cellFault(const std::string &cell)
{
    // Tested first because the mark is itself well-formed UTF-8, which isUtf8 lets pass.
    if (cell.find("\xEF\xBB\xBF") != std::string::npos)
        return QStringLiteral("the cell holds a byte order mark (U+FEFF), an invisible mark "
                              "that a file pasted together from two may carry; delete it.");
    if (!isUtf8(cell))
        return QStringLiteral("the cell is not UTF-8 text; %1.")
            .arg(QString::fromUtf16(saveAsUtf8));
    return {};
}

// `error` must be empty on entry, as it is tested after each channel name. On a fault the header
// comes back partly filled.
Series::Header readSeriesHeader(const CsvRecord &record, QString *error)
{
    Series::Header header;
    header.width = record.fields.size();
    // One entry more than there are channels, so that a channel's number, counted from 1, is its
    // index.
    std::vector<bool> seen(channelCount + 1, false);
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
        const int column = static_cast<int>(i) + 1;
        if (const QString fault = cellFault(record.fields[i]); !fault.isEmpty()) {
            *error = atCell(record.row, column, fault);
            return header;
        }
        const std::string name = QString::fromUtf8(record.fields[i]).trimmed().toStdString();
        if (name == timeColumn) {
            if (i != 0) {
                *error = atCell(record.row, column, QStringLiteral("t must be the first column."));
                return header;
            }
            // t adds no entry to channels, which is why rowMessages looks up cell i at i - first.
            header.timeColumn = true;
            continue;
        }
        QString twice;
        if (header.journal.take(name, static_cast<int>(i), &twice)) {
            if (!twice.isEmpty()) {
                *error = atCell(record.row, column, twice);
                return header;
            }
            // The 0 keeps channels in line with the columns and tells rowMessages to pass over the
            // cell: t, U1 and a journal column give U1's number, then 0.
            header.channels.push_back(0);
            continue;
        }
        const std::optional<Channel> channel = channelNamed(name);
        if (!channel)
            *error = atCell(record.row, column,
                            QStringLiteral("\"%1\" is no channel; the header names channels "
                                           "U1-U4, I1-I4, T1-T4, H1-H4, after an optional t.")
                                .arg(shownCell(name)));
        else if (seen[static_cast<std::size_t>(channel->number)])
            *error = atCell(record.row, column,
                            QStringLiteral("%1 is named twice.").arg(QString::fromStdString(name)));
        if (!error->isEmpty())
            return header;
        seen[static_cast<std::size_t>(channel->number)] = true;
        header.channels.push_back(channel->number);
    }
    // A header without channels is accepted when the journal's columns name the messages.
    if (std::find(seen.begin(), seen.end(), true) == seen.end() && !header.journal.namesMessages())
        *error = atCell(record.row, 1, QStringLiteral("the header names no channel."));
    return header;
}

QString notSent(const CsvRecord &record, const Series::Header &header)
{
    const QString reason = notSentBecause(journalCell(record, header.journal.outcome));
    return reason.isEmpty() ? QString() : shownText(reason);
}

// A row that names its message yields that one message, whatever allChannels says. Otherwise each
// filled cell yields its own, or with allChannels the row yields one: with U1 and U2 filled, two
// messages or one.
QString rowMessages(const CsvRecord &record, const Series::Header &header, bool allChannels,
                    SeriesStep &step)
{
    const std::size_t first = header.timeColumn ? 1 : 0;
    const QString named = journalCell(record, header.journal.message);
    QStringList values(channelCount, QString());
    // Keeps the column each value came from, so that a fault rowMessage reports for a channel can
    // be placed in its cell.
    std::vector<int> columnOf(channelCount + 1, 0);
    bool any = false;
    for (std::size_t i = first; i < record.fields.size(); ++i) {
        const int column = static_cast<int>(i) + 1;
        const std::string &cell = record.fields[i];
        const int number = header.channels[i - first];
        if (cell.empty() || number == 0)
            continue;
        if (const QString fault = cellFault(cell); !fault.isEmpty())
            return atCell(record.row, column, fault);
        const QString value = QString::fromUtf8(cell);
        values[number - 1] = value;
        columnOf[static_cast<std::size_t>(number)] = column;
        // Here the values are just gathered; rowMessage judges them together with the name.
        if (!named.isEmpty())
            continue;
        // Each value is checked alone, so that the fault is placed in its cell.
        const SentMessage message = channelSend(number, value);
        if (!message.built.ok())
            return atCell(record.row, column, message.built.error);
        if (!allChannels)
            step.messages << message;
        any = true;
    }
    if (!named.isEmpty()) {
        const RowMessage row = rowMessage(shownText(named), values);
        // A fault that belongs to no channel is placed in the message cell, whose index counts
        // from 0 while columns count from 1.
        if (!row.ok())
            return atCell(record.row,
                          row.channel ? columnOf[static_cast<std::size_t>(row.channel)]
                                      : header.journal.message + 1,
                          row.error);
        step.messages << row.message;
        return {};
    }
    // A row with no filled cell stays a step without messages instead of sending empty values to
    // all channels.
    if (allChannels && any)
        step.messages << allChannelsSend(values);
    return {};
}
