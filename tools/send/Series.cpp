/*
 * Walks a CSV series row by row and turns the rows to be sent into timed steps. Series::check
 * takes over the text, reads the header, then drives a Cursor to the end to find faults and gather
 * the count, times and round length; steps() hands out a new Cursor that goes through the same row
 * code. The steps are not stored. A Cursor holds a view of the series' text and a pointer to the
 * series, so the series must stay in place and unchanged while the Cursor is in use.
 */
#include "Series.h"

#include "SeriesRows.h"

Series::Cursor::Cursor(const Series &series, SkippedRows *skipped)
    : m_series(&series)
    , m_skipped(skipped)
    , m_reader(std::string_view(series.m_text.constData(),
                                static_cast<std::size_t>(series.m_text.size())),
               series.m_separator)
{
    // The header row is passed over before the limit is set; from here on a row is held to the
    // header's width.
    m_reader.next(m_record); // the header
    m_reader.limitFields(series.m_header.width,
                         QStringLiteral("the row has more cells than the header's %1")
                             .arg(series.m_header.width)
                             .toStdString());
}

// Returns false both at the end of the rows and on a fault; m_error is empty in the first case and
// set in the second.
bool Series::Cursor::next(SeriesStep &step)
{
    for (;;) {
        if (!nextRow(step))
            return false;
        const QString reason = notSent(m_record, m_series->m_header);
        if (reason.isEmpty())
            break;
        // The count takes in each skipped row, the notes just the first SkippedRows::noted; with a
        // null m_skipped, rows are skipped without a record.
        if (m_skipped && m_skipped->count++ < SkippedRows::noted)
            m_skipped->notes << QStringLiteral("row %1 skipped: %2").arg(m_record.row).arg(reason);
    }
    // m_index counts steps, not rows, so skipped rows leave no gap: at 500 ms, index 2 is due at 1
    // s.
    if (!m_series->m_header.timeColumn || m_series->m_options.every)
        step.due = m_series->m_options.every.value_or(Microseconds(0)) * m_index;
    m_error = rowMessages(m_record, m_series->m_header, m_series->m_options.allChannels, step);
    ++m_index;
    return m_error.isEmpty();
}

bool Series::Cursor::nextRow(SeriesStep &step)
{
    // A fault is final: a later call stops here and keeps the first message.
    if (!m_error.isEmpty() || !m_reader.next(m_record)) {
        if (const std::optional<CsvError> &fault = m_reader.error(); fault && m_error.isEmpty())
            m_error =
                atCell(fault->row, fault->column, QString::fromStdString(fault->message) + '.');
        return false;
    }
    const Header &header = m_series->m_header;
    const CsvRecord &record = m_record;
    if (record.fields.size() != header.width) {
        // The place is the first missing or first surplus cell: 3 cells under a header of 5 give
        // column 4.
        m_error =
            atCell(record.row, static_cast<int>(std::min(record.fields.size(), header.width)) + 1,
                   QStringLiteral("the row has %1 cells; the header has %2.")
                       .arg(record.fields.size())
                       .arg(header.width));
        return false;
    }
    // Drops the messages of the step before, since rowMessages appends to the list.
    step = SeriesStep{record.row, Microseconds(0), {}};
    if (header.timeColumn) {
        const Seconds due = parseSeconds(record.fields.front(), m_series->m_separator != ',');
        if (!due.fault.isEmpty()) {
            m_error = atCell(record.row, 1, due.fault);
            return false;
        }
        // Equal times pass. Rows that are skipped later count here too, as next calls notSent
        // after this: times 1, 3, 2 are a fault even if the 3 was not sent.
        if (due.value < m_previous) {
            m_error = atCell(record.row, 1, QStringLiteral("the time goes back."));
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
    // The view must be taken from m_text, after the move, because the Cursor and the reader work
    // on that buffer.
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
                atCell(fault->row, fault->column, QString::fromStdString(fault->message) + '.');
        else
            series.error =
                QStringLiteral("the series is empty: it needs a header row of channels.");
        return series;
    }
    series.m_header = readSeriesHeader(first, &series.error);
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
            // Times of 0, 2 and 2.5 s give 2 s first, then 0.5 s. The gap cannot be negative,
            // since nextRow refuses times that go back.
            series.shortestStep = std::min(series.shortestStep.value_or(apart), apart);
        }
        series.lastDue = step.due;
        ++series.stepCount;
    }
    if (!cursor.error().isEmpty()) {
        series.error = cursor.error();
        return series;
    }
    // Rows that were all skipped end up here too.
    if (series.stepCount == 0) {
        series.error = QStringLiteral("the series has a header but no step.");
        return series;
    }
    // The interval after the last step counts: 4 steps at 500 ms last 2 s. With t alone, the round
    // ends at the last step's time, so skipped rows after it add nothing.
    if (options.every)
        series.roundLength = *options.every * series.stepCount;
    else if (series.m_header.timeColumn)
        series.roundLength = series.lastDue;
    return series;
}
