#pragma once

#include "CsvReader.h"

#include <QString>

#include <cstddef>

// Why a series file is refused, as a code and the facts that its sentence needs; the sentence
// the user reads is made from them by seriesFaultText(), and nowhere else.
struct SeriesFault
{
    enum class Code
    {
        Csv,            // the text stops being CSV: `csv`
        RowTooWide,     // a field beyond the header's `limit` cells
        HeaderTooWide,  // a field beyond t, every channel and the journal's columns
        ByteOrderMark,  // U+FEFF inside a cell
        NotUtf8,        // a cell's bytes are no UTF-8
        NotUtf16,       // a cell of a UTF-16 file is no UTF-16: half a character, a lone surrogate
        TimeNotFirst,   // `cell`, a time column's name, after another column
        TimeUnit,       // `cell` names a time column in a unit other than seconds
        NamedTwice,     // `cell` names a column that came before
        NoChannel,      // `cell` is no channel's name
        NoChannelNamed, // the header names no channel
        RowWidth,       // the row has `count` cells, the header `limit`
        BadTime,        // `detail` says why the t cell is no time
        TimeGoesBack,   // t below the row before
        Empty,          // not even a header
        TimeAndEvery,   // a t column and --every
        NoStep,         // a header and nothing after it
        AllSkipped,     // every one of `count` rows was skipped; `detail` is the first's note
        BadValue,       // `detail` says why the value cannot be sent
        BadMessage,     // `detail` says why the journal's row names no message it can send
    };
    Code code = Code::Empty;
    int row = 0;    // 0 for a fault of the whole series, with no place
    int column = 0; // 1 for the first cell
    QString cell{}; // fit to echo (ShownText.h)
    std::size_t count = 0;
    std::size_t limit = 0;
    CsvError::Code csv = CsvError::Code::TooManyFields;
    QString detail{}; // the sentence of the layer below, which has no codes of its own

    bool operator==(const SeriesFault &) const = default;
};

// "row 3, column 2: the time goes back."
QString seriesFaultText(const SeriesFault &fault);
