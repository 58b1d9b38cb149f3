#include "Series.h"

#include "Messages.h"
#include "SeriesText.h"
#include "ShownText.h"

#include <QRegularExpression>

#include <cmath>

namespace {

constexpr std::string_view timeColumn = "t";

QString at(int row, int column, const QString &message)
{
    return QStringLiteral("row %1, column %2: %3").arg(row).arg(column).arg(message);
}

QString shownCell(const std::string &cell)
{
    return shownText(QString::fromUtf8(cell));
}

// Why a cell's bytes are no text that can be sent; empty when they are.
QString cellFault(const std::string &cell)
{
    if (cell.find("\xEF\xBB\xBF") != std::string::npos)
        return QStringLiteral("the cell holds a byte order mark (U+FEFF), an invisible mark "
                              "that a file pasted together from two may carry; delete it.");
    if (!isUtf8(cell))
        return QStringLiteral("the cell is not UTF-8 text; %1.")
            .arg(QString::fromUtf16(saveAsUtf8));
    return {};
}

struct Seconds
{
    Microseconds value{0};
    QString fault;
};

// Seconds as a decimal number, "0", "2.5" (or "2,5" where the separator is not a comma).
Seconds parseSeconds(const std::string &text, bool decimalComma)
{
    static const QRegularExpression point(QStringLiteral("^\\d+(\\.\\d+)?$"));
    static const QRegularExpression pointOrComma(QStringLiteral("^\\d+([.,]\\d+)?$"));
    QString seconds = QString::fromUtf8(text).trimmed();
    const long long limit =
        std::chrono::duration_cast<std::chrono::seconds>(longestSeriesTime).count();
    if (!(decimalComma ? pointOrComma : point).match(seconds).hasMatch())
        return {Microseconds(0), QStringLiteral("\"%1\" is no time; t is in seconds, such as 2.5.")
                                     .arg(shownCell(text))};
    seconds.replace(QLatin1Char(','), QLatin1Char('.'));
    const double value = seconds.toDouble();
    if (!(value <= static_cast<double>(limit)))
        return {Microseconds(0), QStringLiteral("%1 s is over the limit: t goes up to %2 s "
                                                "(365 days).")
                                     .arg(shownCell(text))
                                     .arg(limit)};
    return {Microseconds(std::llround(value * 1e6)), {}};
}

Series::Header readHeader(const CsvRecord &record, QString *error)
{
    Series::Header header;
    header.width = record.fields.size();
    std::vector<bool> seen(channelCount + 1, false);
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
        const int column = static_cast<int>(i) + 1;
        if (const QString fault = cellFault(record.fields[i]); !fault.isEmpty()) {
            *error = at(record.row, column, fault);
            return header;
        }
        const std::string name = QString::fromUtf8(record.fields[i]).trimmed().toStdString();
        if (name == timeColumn) {
            if (i != 0) {
                *error = at(record.row, column, QStringLiteral("t must be the first column."));
                return header;
            }
            header.timeColumn = true;
            continue;
        }
        QString twice;
        if (header.journal.take(name, static_cast<int>(i), &twice)) {
            if (!twice.isEmpty()) {
                *error = at(record.row, column, twice);
                return header;
            }
            header.channels.push_back(0);
            continue;
        }
        const std::optional<Channel> channel = channelNamed(name);
        if (!channel)
            *error = at(record.row, column,
                        QStringLiteral("\"%1\" is no channel; the header names channels "
                                       "U1-U4, I1-I4, T1-T4, H1-H4, after an optional t.")
                            .arg(shownCell(name)));
        else if (seen[static_cast<std::size_t>(channel->number)])
            *error = at(record.row, column,
                        QStringLiteral("%1 is named twice.").arg(QString::fromStdString(name)));
        if (!error->isEmpty())
            return header;
        seen[static_cast<std::size_t>(channel->number)] = true;
        header.channels.push_back(channel->number);
    }
    if (std::find(seen.begin(), seen.end(), true) == seen.end() && !header.journal.namesMessages())
        *error = at(record.row, 1, QStringLiteral("the header names no channel."));
    return header;
}

// The cell of a journal's column in this row; empty without the column.
QString journalCell(const CsvRecord &record, int index)
{
    return index < 0 ? QString()
                     : QString::fromStdString(record.fields[static_cast<std::size_t>(index)]);
}

// One row's messages, or the reason it cannot be sent, at its row and column.
QString buildMessages(const CsvRecord &record, const Series::Header &header, bool allChannels,
                      SeriesStep &step)
{
    const std::size_t first = header.timeColumn ? 1 : 0;
    const QString named = journalCell(record, header.journal.message);
    QStringList values(channelCount, QString());
    std::vector<int> columnOf(channelCount + 1, 0);
    bool any = false;
    for (std::size_t i = first; i < record.fields.size(); ++i) {
        const int column = static_cast<int>(i) + 1;
        const std::string &cell = record.fields[i];
        const int number = header.channels[i - first];
        if (cell.empty() || number == 0)
            continue;
        if (const QString fault = cellFault(cell); !fault.isEmpty())
            return at(record.row, column, fault);
        const QString value = QString::fromUtf8(cell);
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
        const RowMessage row = rowMessage(shownText(named), values);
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

Series::Cursor::Cursor(const Series &series, SkippedRows *skipped)
    : m_series(&series)
    , m_skipped(skipped)
    , m_reader(std::string_view(series.m_text.constData(),
                                static_cast<std::size_t>(series.m_text.size())),
               series.m_separator)
{
    m_reader.next(m_record); // the header
    m_reader.limitFields(series.m_header.width,
                         QStringLiteral("the row has more cells than the header's %1")
                             .arg(series.m_header.width)
                             .toStdString());
}

bool Series::Cursor::next(SeriesStep &step)
{
    for (;;) {
        if (!nextRow(step))
            return false;
        const QString reason =
            notSentBecause(journalCell(m_record, m_series->m_header.journal.outcome));
        if (reason.isEmpty())
            break;
        if (m_skipped && m_skipped->count++ < SkippedRows::noted)
            m_skipped->notes
                << QStringLiteral("row %1 skipped: %2").arg(m_record.row).arg(shownText(reason));
    }
    if (!m_series->m_header.timeColumn || m_series->m_options.every)
        step.due = m_series->m_options.every.value_or(Microseconds(0)) * m_index;
    m_error = buildMessages(m_record, m_series->m_header, m_series->m_options.allChannels, step);
    ++m_index;
    return m_error.isEmpty();
}

bool Series::Cursor::nextRow(SeriesStep &step)
{
    if (!m_error.isEmpty() || !m_reader.next(m_record)) {
        if (const std::optional<CsvError> &fault = m_reader.error(); fault && m_error.isEmpty())
            m_error = at(fault->row, fault->column, QString::fromStdString(fault->message) + '.');
        return false;
    }
    const Header &header = m_series->m_header;
    const CsvRecord &record = m_record;
    if (record.fields.size() != header.width) {
        m_error = at(record.row, static_cast<int>(std::min(record.fields.size(), header.width)) + 1,
                     QStringLiteral("the row has %1 cells; the header has %2.")
                         .arg(record.fields.size())
                         .arg(header.width));
        return false;
    }
    step = SeriesStep{record.row, Microseconds(0), {}};
    if (header.timeColumn) {
        const Seconds due = parseSeconds(record.fields.front(), m_series->m_separator != ',');
        if (!due.fault.isEmpty()) {
            m_error = at(record.row, 1, due.fault);
            return false;
        }
        if (due.value < m_previous) {
            m_error = at(record.row, 1, QStringLiteral("the time goes back."));
            return false;
        }
        step.due = m_previous = due.value;
    }
    return true;
}

Series::Cursor Series::steps() const
{
    return Cursor(*this);
}

Series Series::check(QByteArray utf8, const SeriesOptions &options)
{
    Series series;
    series.m_text = std::move(utf8);
    series.m_options = options;
    const std::string_view text(series.m_text.constData(),
                                static_cast<std::size_t>(series.m_text.size()));
    series.m_separator = csvSeparator(text);
    CsvReader reader(text, series.m_separator);
    reader.limitFields(1 + channelCount + journalColumnCount,
                       "the header has more cells than t, the 16 channels and the journal's 4 "
                       "columns");
    CsvRecord first;
    if (!reader.next(first)) {
        if (const std::optional<CsvError> &fault = reader.error())
            series.error =
                at(fault->row, fault->column, QString::fromStdString(fault->message) + '.');
        else
            series.error =
                QStringLiteral("the series is empty: it needs a header row of channels.");
        return series;
    }
    series.m_header = readHeader(first, &series.error);
    if (!series.ok())
        return series;
    // A journal's t is the record of when it was sent; --every plays it at another pace.
    if (series.m_header.timeColumn && options.every && !series.m_header.journal.namesMessages()) {
        series.error = QStringLiteral("the series has a t column, so --every has no say; give one "
                                      "of them.");
        return series;
    }
    series.timed = series.m_header.timeColumn || options.every.has_value();

    Cursor cursor(series, &series.skipped);
    SeriesStep step;
    while (cursor.next(step)) {
        if (series.stepCount == 0)
            series.firstDue = step.due;
        else if (series.timed) {
            const Microseconds apart = step.due - series.lastDue;
            series.shortestStep = std::min(series.shortestStep.value_or(apart), apart);
        }
        series.lastDue = step.due;
        ++series.stepCount;
    }
    if (!cursor.error().isEmpty()) {
        series.error = cursor.error();
        return series;
    }
    if (series.stepCount == 0) {
        series.error = QStringLiteral("the series has a header but no step.");
        return series;
    }
    if (options.every)
        series.roundLength = *options.every * series.stepCount;
    else if (series.m_header.timeColumn)
        series.roundLength = series.lastDue;
    return series;
}

Duration parseDuration(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d+(?:\\.\\d+)?)(ms|s)$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return {Microseconds(0), Duration::NotADuration};
    const double scale = match.captured(2) == QLatin1String("ms") ? 1e3 : 1e6;
    const double micros = match.captured(1).toDouble() * scale;
    if (micros < static_cast<double>(shortestInterval.count()))
        return {Microseconds(0), Duration::TooShort};
    if (!(micros <= static_cast<double>(longestInterval.count())))
        return {Microseconds(0), Duration::TooLong};
    return {Microseconds(std::llround(micros)), Duration::None};
}
