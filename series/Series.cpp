/*
 * Reads a CSV series by one path for two uses: check() walks every step to find faults and gather
 * the timing figures, and the cursor from steps() builds the same steps again for a play. The
 * header is read first, because the cursor takes the row width and the meaning of each column from
 * it. The first fault ends the walk and is kept in the series. A journal's origin is set only
 * after that walk, so that cursors made later give shifted times. A cursor points into its series
 * and the series' text, so the series must outlive it and stay in place.
 */
#include "Series.h"

#include "LineSettings.h"
#include "SeriesRows.h"

namespace {

// The CSV reader's fault at its cell; TooManyFields goes beyond `tooMany`'s limit.
SeriesFault csvFault(const CsvError &error, SeriesFault tooMany)
{
    // Only TooManyFields has a code that depends on the caller, header or row; the place and the
    // CSV code are filled in for both.
    SeriesFault fault = error.code == CsvError::Code::TooManyFields
                            ? std::move(tooMany)
                            : SeriesFault{SeriesFault::Code::Csv};
    fault.row = error.row;
    fault.column = error.column;
    fault.csv = error.code;
    return fault;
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
    // A row wider than the header now stops the reader with TooManyFields, which nextRow() reports
    // as RowTooWide.
    m_reader.limitFields(series.m_header.width);
}

bool Series::Cursor::next(SeriesStep &step)
{
    // A row that was not sent still passes the width and time checks of nextRow(), so its time
    // also counts when a later row is checked for going back.
    for (;;) {
        if (!nextRow(step))
            return false;
        const QString reason = notSent(m_record, m_series->m_header);
        if (reason.isEmpty())
            break;
        // The count goes up for every skipped row, but only while it was below the limit is a note
        // kept. A cursor from steps() has no place for notes and skips silently.
        if (m_skipped && m_skipped->count++ < SkippedRows::noted)
            m_skipped->notes << QStringLiteral("row %1 skipped: %2").arg(m_record.row).arg(reason);
    }
    // The interval wins over a time column. m_index counts only the steps played, so skipped rows
    // leave no gap: at 500 ms the third step is due at 1 s. With neither, every step is due at 0.
    if (!m_series->m_header.timeColumn || m_series->m_options.every)
        step.due = m_series->m_options.every.value_or(Microseconds(0)) * m_index;
    else
        step.due -= m_series->m_origin;
    m_fault = rowMessages(m_record, m_series->m_header, m_series->m_options.allChannels, step);
    ++m_index;
    return !m_fault;
}

bool Series::Cursor::nextRow(SeriesStep &step)
{
    // A fault sticks: once one is set, each later call returns false without reading on.
    if (m_fault || !m_reader.next(m_record)) {
        if (const std::optional<CsvError> &error = m_reader.error(); error && !m_fault) {
            SeriesFault tooWide{SeriesFault::Code::RowTooWide};
            tooWide.limit = m_series->m_header.width;
            m_fault = csvFault(*error, tooWide);
        }
        return false;
    }
    const Header &header = m_series->m_header;
    const CsvRecord &record = m_record;
    // Bytes that are no text come first: they may be what cut the row short.
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
        if (const std::optional<SeriesFault::Code> cell = cellFault(record.fields[i])) {
            m_fault = SeriesFault{*cell, record.row, static_cast<int>(i) + 1};
            return false;
        }
    }
    // The reader has already stopped wider rows, so this finds short ones. The fault is placed at
    // the first missing cell: 3 cells under a header of 5 give column 4.
    if (record.fields.size() != header.width) {
        m_fault = SeriesFault{SeriesFault::Code::RowWidth, record.row,
                              static_cast<int>(std::min(record.fields.size(), header.width)) + 1};
        m_fault->count = record.fields.size();
        m_fault->limit = header.width;
        return false;
    }
    step = SeriesStep{record.row, Microseconds(0), {}};
    if (header.timeColumn) {
        // The flag tells parseSeconds() whether the comma is free, not being the separator of
        // cells.
        const Seconds due = parseSeconds(record.fields.front(), m_series->m_separator != ',');
        if (!due.fault.isEmpty()) {
            m_fault = SeriesFault{SeriesFault::Code::BadTime, record.row, 1};
            m_fault->detail = due.fault;
            return false;
        }
        // Equal times are allowed. m_previous starts at 0 and holds times as written, before the
        // origin is taken off.
        if (due.value < m_previous) {
            m_fault = SeriesFault{SeriesFault::Code::TimeGoesBack, record.row, 1};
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
    // The widest header there can be: a time, each channel and each journal column once.
    reader.limitFields(1 + channelCount + journalColumnCount);
    CsvRecord first;
    if (!reader.next(first)) {
        if (const std::optional<CsvError> &error = reader.error())
            series.fault = csvFault(*error, SeriesFault{SeriesFault::Code::HeaderTooWide});
        else
            series.fault = SeriesFault{SeriesFault::Code::Empty};
        return series;
    }
    SeriesHeaderReading header = readSeriesHeader(first);
    series.m_header = std::move(header.header);
    series.fault = std::move(header.fault);
    if (!series.ok())
        return series;
    // A journal's t is the record of when it was sent; --every plays it at another pace.
    if (series.m_header.timeColumn && options.every && !series.m_header.journal.namesMessages()) {
        series.fault = SeriesFault{SeriesFault::Code::TimeAndEvery};
        return series;
    }
    // Set before checkSteps(), as noteStep() compares neighbouring steps only in a timed series.
    series.timed = series.m_header.timeColumn || options.every.has_value();
    series.checkSteps();
    return series;
}

void Series::checkSteps()
{
    Cursor cursor(*this, &skipped);
    SeriesStep step;
    while (cursor.next(step))
        noteStep(step);
    // A fault comes before the tests for no steps, since it may have ended the walk before the
    // first one.
    if (cursor.fault()) {
        fault = cursor.fault();
        return;
    }
    // With a count above 0 there is a note to take, because the first skipped row is always noted.
    if (stepCount == 0 && skipped.count > 0) {
        fault = SeriesFault{SeriesFault::Code::AllSkipped};
        fault->count = static_cast<std::size_t>(skipped.count);
        fault->detail = skipped.notes.front();
        return;
    }
    if (stepCount == 0) {
        fault = SeriesFault{SeriesFault::Code::NoStep};
        return;
    }
    // A replay starts with the first row it plays, not with a row that was not sent then.
    if (m_header.journal.isJournal() && m_header.timeColumn && !m_options.every) {
        // The walk ran with an origin of 0, so firstDue is still the time as written. Rows played
        // from 12.5 s to 20 s become 0 to 7.5 s; shortestStep and firstTight hold differences and
        // need no shift.
        m_origin = firstDue;
        firstDue -= m_origin;
        lastDue -= m_origin;
    }
    // Three steps every 2 s make a round of 6 s, though the last is due at 4 s, so the next round
    // starts one interval later.
    if (m_options.every)
        roundLength = *m_options.every * stepCount;
    else if (m_header.timeColumn)
        roundLength = lastDue;
}

Series Series::check(SeriesText text, const SeriesOptions &options)
{
    Series series = check(std::move(text.utf8), options);
    // UTF-16 text is checked as UTF-8 too, so a bad cell shows up under the wrong encoding until
    // its code is changed here. Only text.utf8 was moved from above; the flag is still good.
    if (text.utf16 && series.fault && series.fault->code == SeriesFault::Code::NotUtf8)
        series.fault->code = SeriesFault::Code::NotUtf16;
    return series;
}

void Series::noteStep(const SeriesStep &step)
{
    // A row of empty cells keeps 0 and so never makes the step after it tight.
    Microseconds onLine{0};
    for (const SentMessage &message : step.messages)
        onLine += wireTime(message.built.bytes.size()) + messageGap;
    if (stepCount == 0) {
        firstDue = step.due;
        firstRow = step.row;
    } else if (timed) {
        // lastDue and lastOnLine still belong to the step before; they must be updated only after
        // these comparisons.
        const Microseconds apart = step.due - lastDue;
        shortestStep = std::min(shortestStep.value_or(apart), apart);
        // If the step before needs 40 ms and this one is due 30 ms after it, this one is tight; at
        // exactly 40 ms it is not. stepCount is raised last, hence the + 1.
        if (!firstTight && apart < lastOnLine)
            firstTight = TightStep{stepCount + 1, step.row, apart, lastOnLine};
    }
    longestOnLine = std::max(longestOnLine, onLine);
    lastOnLine = onLine;
    lastDue = step.due;
    ++stepCount;
}
