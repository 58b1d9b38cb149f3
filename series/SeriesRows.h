#pragma once

#include "Series.h"
#include "SeriesFault.h"

#include <QString>

#include <optional>
#include <string>

// A series' header and rows read cell by cell: which column is what, and the messages of a
// row. Each fault is told at its place, as a spreadsheet numbers rows and columns.

// A cell fit to echo in a message (ShownText.h).
QString shownCell(const std::string &cell);

// Why a cell's bytes are no text that can be sent; none when they are.
std::optional<SeriesFault::Code> cellFault(const std::string &cell);

// The columns that the header row names, or the fault at its cell.
struct SeriesHeaderReading
{
    Series::Header header;
    std::optional<SeriesFault> fault; // none when the header is sound
};
SeriesHeaderReading readSeriesHeader(const CsvRecord &record);

// Why a journal's row is skipped, because it was not sent then, fit to echo; empty when it
// plays, and for every row of a series without an outcome column.
QString notSent(const CsvRecord &record, const Series::Header &header);

// One row's messages, added to `step`, or the reason it cannot be sent, at its row and column.
std::optional<SeriesFault> rowMessages(const CsvRecord &record, const Series::Header &header,
                                       bool allChannels, SeriesStep &step);
