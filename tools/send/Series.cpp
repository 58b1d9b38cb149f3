#include "Series.h"

#include "CsvReader.h"
#include "JournalColumns.h"
#include "Messages.h"

#include <QRegularExpression>

#include <cmath>

namespace {

constexpr Microseconds longestDuration = std::chrono::hours(24);
constexpr std::string_view timeColumn = "t";

QString at(int row, int column, const QString &message)
{
    return QStringLiteral("row %1, column %2: %3").arg(row).arg(column).arg(message);
}

// Seconds as a decimal number, "0", "2.5"; none for anything else or a time too far off.
std::optional<Microseconds> parseSeconds(const std::string &text)
{
    static const QRegularExpression decimal(QStringLiteral("^\\d+(\\.\\d+)?$"));
    const QString seconds = QString::fromStdString(text).trimmed();
    if (!decimal.match(seconds).hasMatch())
        return std::nullopt;
    const double value = seconds.toDouble();
    if (value > std::chrono::duration<double>(longestDuration * 365).count())
        return std::nullopt;
    return Microseconds(std::llround(value * 1e6));
}

struct Header
{
    bool timeColumn = false;
    std::vector<int> channels; // channel number of each column after t; 0 for a journal's own
    JournalHeader journal;
    QString error;
};

Header readHeader(const CsvRecord &record)
{
    Header header;
    std::vector<bool> seen(channelCount + 1, false);
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
        const int column = static_cast<int>(i) + 1;
        const std::string name = QString::fromStdString(record.fields[i]).trimmed().toStdString();
        if (name == timeColumn) {
            if (i != 0)
                header.error =
                    at(record.row, column, QStringLiteral("t must be the first column."));
            header.timeColumn = true;
            continue;
        }
        QString twice;
        if (header.journal.take(name, static_cast<int>(i), &twice)) {
            if (!twice.isEmpty()) {
                header.error = at(record.row, column, twice);
                return header;
            }
            header.channels.push_back(0);
            continue;
        }
        const std::optional<Channel> channel = channelNamed(name);
        if (!channel)
            header.error = at(record.row, column,
                              QStringLiteral("\"%1\" is no channel; the header names channels "
                                             "U1-U4, I1-I4, T1-T4, H1-H4, after an optional t.")
                                  .arg(QString::fromStdString(name)));
        else if (seen[static_cast<std::size_t>(channel->number)])
            header.error =
                at(record.row, column,
                   QStringLiteral("%1 is named twice.").arg(QString::fromStdString(name)));
        else
            seen[static_cast<std::size_t>(channel->number)] = true;
        if (!header.error.isEmpty())
            return header;
        header.channels.push_back(channel->number);
    }
    if (std::find(seen.begin(), seen.end(), true) == seen.end() && !header.journal.namesMessages())
        header.error = at(record.row, 1, QStringLiteral("the header names no channel."));
    return header;
}

// Why a journal's row is not played, because it was not sent then; empty when it plays.
QString notSent(const CsvRecord &record, const Header &header)
{
    if (header.journal.outcome < 0)
        return {};
    return notSentBecause(
        QString::fromStdString(record.fields[static_cast<std::size_t>(header.journal.outcome)]));
}

// One row's messages, or the reason it cannot be sent, at its row and column.
QString buildStep(const CsvRecord &record, const Header &header, bool allChannels, SeriesStep &step)
{
    const std::size_t first = header.timeColumn ? 1 : 0;
    const QString named = header.journal.namesMessages()
                              ? QString::fromStdString(
                                    record.fields[static_cast<std::size_t>(header.journal.message)])
                              : QString();
    QStringList values(channelCount, QString());
    std::vector<int> columnOf(channelCount + 1, 0);
    bool any = false;
    for (std::size_t i = first; i < record.fields.size(); ++i) {
        const int column = static_cast<int>(i) + 1;
        const std::string &cell = record.fields[i];
        const int number = header.channels[i - first];
        if (cell.empty() || number == 0)
            continue;
        const QString value = QString::fromUtf8(cell);
        if (value.toUtf8() != QByteArray::fromStdString(cell))
            return at(record.row, column, QStringLiteral("the cell is not UTF-8 text."));
        values[number - 1] = value;
        columnOf[static_cast<std::size_t>(number)] = column;
        if (!named.isEmpty())
            continue;
        // Each value is checked alone, so that the fault is placed in its cell.
        const SentMessage message = channelSend(number, value);
        if (!message.built.ok())
            return at(record.row, column, message.built.error);
        if (!allChannels)
            step.messages << message;
        any = true;
    }
    if (!named.isEmpty()) {
        const RowMessage row = rowMessage(named, values);
        if (!row.ok())
            return at(record.row,
                      row.channel ? columnOf[static_cast<std::size_t>(row.channel)]
                                  : header.journal.message + 1,
                      row.error);
        step.messages << row.message;
        return {};
    }
    if (allChannels && any)
        step.messages << allChannelsSend(values);
    return {};
}

} // namespace

Series buildSeries(std::string_view csvText, const SeriesOptions &options)
{
    Series series;
    const CsvTable table = readCsv(csvText);
    if (table.error) {
        series.error = at(table.error->row, table.error->column,
                          QString::fromStdString(table.error->message) + QLatin1Char('.'));
        return series;
    }
    if (table.records.empty()) {
        series.error = QStringLiteral("the series is empty: it needs a header row of channels.");
        return series;
    }
    const Header header = readHeader(table.records.front());
    if (!header.error.isEmpty()) {
        series.error = header.error;
        return series;
    }
    // A journal's t is the record of when it was sent; --every plays it at another pace.
    if (header.timeColumn && options.every && !header.journal.namesMessages()) {
        series.error = QStringLiteral("the series has a t column, so --every has no say; give one "
                                      "of them.");
        return series;
    }
    const std::size_t width = table.records.front().fields.size();
    series.timed = header.timeColumn || options.every.has_value();
    Microseconds previous{0};
    for (std::size_t r = 1; r < table.records.size(); ++r) {
        const CsvRecord &record = table.records[r];
        if (record.fields.size() != width) {
            series.error =
                at(record.row, static_cast<int>(std::min(record.fields.size(), width)) + 1,
                   QStringLiteral("the row has %1 cells; the header has %2.")
                       .arg(record.fields.size())
                       .arg(width));
            return series;
        }
        SeriesStep step{record.row, Microseconds(0), {}};
        if (header.timeColumn) {
            const std::optional<Microseconds> due = parseSeconds(record.fields.front());
            if (!due) {
                series.error = at(record.row, 1,
                                  QStringLiteral("\"%1\" is no time; t is in seconds, such as 2.5.")
                                      .arg(QString::fromStdString(record.fields.front())));
                return series;
            }
            if (*due < previous) {
                series.error = at(record.row, 1, QStringLiteral("the time goes back."));
                return series;
            }
            step.due = previous = *due;
        }
        if (const QString reason = notSent(record, header); !reason.isEmpty()) {
            series.notes << QStringLiteral("row %1 skipped: %2").arg(record.row).arg(reason);
            continue;
        }
        if (options.every) {
            step.due = *options.every * static_cast<long long>(series.steps.size());
        }
        const QString error = buildStep(record, header, options.allChannels, step);
        if (!error.isEmpty()) {
            series.error = error;
            return series;
        }
        series.steps.push_back(std::move(step));
    }
    if (series.steps.empty()) {
        series.error = QStringLiteral("the series has a header but no step.");
        return series;
    }
    if (options.every)
        series.roundLength = *options.every * static_cast<long long>(series.steps.size());
    else if (header.timeColumn)
        series.roundLength = series.steps.back().due;
    return series;
}

std::optional<Microseconds> parseDuration(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d+(?:\\.\\d+)?)(ms|s)$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const double scale = match.captured(2) == QLatin1String("ms") ? 1e3 : 1e6;
    const double micros = match.captured(1).toDouble() * scale;
    if (micros < 1000 ||
        micros > std::chrono::duration<double, std::micro>(longestDuration).count())
        return std::nullopt;
    return Microseconds(std::llround(micros));
}
