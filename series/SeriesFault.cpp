/*
 * Turns a fault's code and facts into the sentence the user reads. seriesFaultText() puts the
 * place in front, what() chooses the words, and the codes of the header row go on to headerWhat().
 * A sentence draws only on the fields its code needs, so whoever makes a fault must fill in those
 * fields, or the sentence comes out with blanks or zeros.
 */
#include "SeriesFault.h"

#include "Channels.h"
#include "JournalColumns.h"
#include "SeriesText.h"

namespace {

// The faults of the header row, which says what each column is.
QString headerWhat(const SeriesFault &fault)
{
    using Code = SeriesFault::Code;
    // The codes here must match the list in what(): one missing there never gets this far, and one
    // listed there but not handled here gives an empty sentence.
    switch (fault.code) {
    case Code::HeaderTooWide:
        return QStringLiteral("the header has more cells than a time, the %1 channels and the "
                              "journal's %2 columns.")
            .arg(channelCount)
            .arg(journalColumnCount);
    case Code::TimeNotFirst:
        return QStringLiteral("\"%1\" names the time column, which must be the first.")
            .arg(fault.cell);
    case Code::TimeUnit:
        return QStringLiteral("\"%1\": a time column is in seconds or [h:]mm:ss; name it t, "
                              "time or t [s].")
            .arg(fault.cell);
    case Code::NamedTwice:
        return QStringLiteral("%1 is named twice.").arg(fault.cell);
    case Code::NoChannel:
        // Both places are filled in one call, so that a "%2" in the cell, which comes from the
        // file, is not taken for a place to fill.
        return QStringLiteral("\"%1\" is no channel; the header names channels %2, after an "
                              "optional time column (t, time or t [s]).")
            .arg(fault.cell, QString::fromStdString(channelRangesText()));
    case Code::NoChannelNamed:
        return QStringLiteral("the header names no channel.");
    default:
        return {};
    }
}

QString what(const SeriesFault &fault)
{
    using Code = SeriesFault::Code;
    // There is no default, so that a compiler can warn when a new code has no case.
    switch (fault.code) {
    case Code::HeaderTooWide:
    case Code::TimeNotFirst:
    case Code::TimeUnit:
    case Code::NamedTwice:
    case Code::NoChannel:
    case Code::NoChannelNamed:
        return headerWhat(fault);
    case Code::Csv:
        // The CSV layer words its own faults; its error is put together again from the parts
        // csvFault() stored, and the full stop is added here.
        return QString::fromStdString(csvErrorText(CsvError{fault.row, fault.column, fault.csv})) +
               '.';
    case Code::RowTooWide:
        return QStringLiteral("the row has more cells than the header's %1.").arg(fault.limit);
    case Code::ByteOrderMark:
        return QStringLiteral("the cell holds a byte order mark (U+FEFF), an invisible mark "
                              "that a file pasted together from two may carry; delete it.");
    case Code::NotUtf8:
        return QStringLiteral("the cell is not UTF-8 text; %1.")
            .arg(QString::fromUtf16(saveAsUtf8));
    case Code::NotUtf16:
        return QStringLiteral("the cell is not UTF-16 text: a character is cut short or is half "
                              "of a pair; %1.")
            .arg(QString::fromUtf16(saveAsUtf8));
    case Code::RowWidth:
        // Both numbers come from Cursor::nextRow(): the cells found, then the cells wanted.
        return QStringLiteral("the row has %1 cells; the header has %2.")
            .arg(fault.count)
            .arg(fault.limit);
    case Code::TimeGoesBack:
        return QStringLiteral("the time goes back.");
    case Code::Empty:
        return QStringLiteral("the series is empty: it needs a header row of channels.");
    case Code::TimeAndEvery:
        return QStringLiteral("the series has a time column, so --every has no say; give one "
                              "of them.");
    case Code::NoStep:
        return QStringLiteral("the series has a header but no step.");
    case Code::AllSkipped:
        // One row and several need different wording. The detail is the note of the first skipped
        // row, which already carries its row number.
        return (fault.count == 1
                    ? QStringLiteral("its one row was skipped, as it was not sent then")
                    : QStringLiteral("all %1 rows were skipped, as none was sent then")
                          .arg(fault.count)) +
               QStringLiteral("; nothing is left to play. The first: %1").arg(fault.detail);
    // The detail is already a sentence from the layer that refused the cell and passes through
    // unchanged.
    case Code::BadTime:
    case Code::BadValue:
    case Code::BadMessage:
        return fault.detail;
    }
    // Reached only by a value outside the enum.
    return {};
}

} // namespace

QString seriesFaultText(const SeriesFault &fault)
{
    // Rows count from 1, so 0 marks a fault of the whole series, such as an empty file, and no
    // place is shown.
    if (fault.row == 0)
        return what(fault);
    // The sentence is filled in last, since it may quote the file: a percent sign and digit in it
    // would otherwise be taken by a later arg().
    return QStringLiteral("row %1, column %2: %3")
        .arg(fault.row)
        .arg(fault.column)
        .arg(what(fault));
}
