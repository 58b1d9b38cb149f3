#include "Series.h"

#include "Messages.h"
#include "SeriesText.h"
#include "ShownText.h"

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
    if (header.channels.empty())
        *error = at(record.row, 1, QStringLiteral("the header names no channel."));
    return header;
}

// One row's messages, or the reason it cannot be sent, at its row and column.
QString buildMessages(const CsvRecord &record, const Series::Header &header, bool allChannels,
                      SeriesStep &step)
{
    const std::size_t first = header.timeColumn ? 1 : 0;
    QStringList values(channelCount, QString());
    bool any = false;
    for (std::size_t i = first; i < record.fields.size(); ++i) {
        const int column = static_cast<int>(i) + 1;
        const std::string &cell = record.fields[i];
        if (cell.empty())
            continue;
        if (const QString fault = cellFault(cell); !fault.isEmpty())
            return at(record.row, column, fault);
        const QString value = QString::fromUtf8(cell);
        const int number = header.channels[i - first];
        // Each value is checked alone, so that the fault is placed in its cell.
        const BuiltMessage message = channelMessage(number, value);
        if (!message.ok())
            return at(record.row, column, message.error);
        if (allChannels)
            values[number - 1] = value;
        else
            step.messages << message.bytes;
        any = true;
    }
    if (allChannels && any)
        step.messages << allChannelsMessage(values).bytes;
    return {};
}

} // namespace

Series::Cursor::Cursor(const Series &series)
    : m_series(&series)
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
    } else if (m_series->m_options.every) {
        step.due = *m_series->m_options.every * m_index;
    }
    m_error = buildMessages(record, header, m_series->m_options.allChannels, step);
    ++m_index;
    return m_error.isEmpty();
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
    reader.limitFields(1 + channelCount, "the header has more cells than t and the 16 channels");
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
    if (series.m_header.timeColumn && options.every) {
        series.error = QStringLiteral("the series has a t column, so --every has no say; give one "
                                      "of them.");
        return series;
    }
    series.timed = series.m_header.timeColumn || options.every.has_value();

    Cursor cursor(series);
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
    if (series.m_header.timeColumn)
        series.roundLength = series.lastDue;
    else if (options.every)
        series.roundLength = *options.every * series.stepCount;
    return series;
}
