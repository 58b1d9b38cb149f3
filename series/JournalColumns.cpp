/*
 * Finds the journal's columns in a header, then judges a row by its outcome cell and builds the
 * message that its message cell names. take() runs once per header cell and keeps its findings in
 * the JournalHeader. rowMessage() reads `values` by channel number less one, so the list must have
 * an entry for each channel, and a refusal carries the channel whose cell is to blame.
 */
#include "JournalColumns.h"

#include "Channels.h"
#include "JournalFormat.h"

namespace {

QString nameOf(int number)
{
    return QString::fromLatin1(channel(number).name);
}

RowMessage fault(int number, const QString &error)
{
    return {{}, error, number};
}

// The first channel other than `except` whose cell holds something; 0 when none does.
int filledChannel(const QStringList &values, int except)
{
    for (int number = 1; number <= channelCount; ++number)
        if (number != except && !values.at(number - 1).isEmpty())
            return number;
    return 0;
}

} // namespace

std::optional<JournalColumn> journalColumnNamed(std::string_view name)
{
    if (name == journalTimeColumn)
        return JournalColumn::Time;
    if (name == journalMessageColumn)
        return JournalColumn::Message;
    if (name == journalBytesColumn)
        return JournalColumn::Bytes;
    if (name == journalOutcomeColumn)
        return JournalColumn::Outcome;
    return std::nullopt;
}

JournalHeader::Cell JournalHeader::take(std::string_view name, int index)
{
    const std::optional<JournalColumn> column = journalColumnNamed(name);
    if (!column)
        return Cell::Other;
    // Each column has its own bit, Message 2 and Outcome 8 for example. A second cell of the same
    // name is reported and leaves the first one's index in place.
    const unsigned bit = 1U << static_cast<unsigned>(*column);
    if (named & bit)
        return Cell::Twice;
    named |= bit;
    // Time and Bytes are marked as seen, so that a repeat is noticed, but their places are not
    // kept.
    if (*column == JournalColumn::Message)
        message = index;
    else if (*column == JournalColumn::Outcome)
        outcome = index;
    return Cell::Taken;
}

QString notSentBecause(const QString &outcome)
{
    if (outcome.isEmpty() || outcome == QLatin1String(sentOutcome))
        return {};
    return QStringLiteral("it was not sent: %1").arg(outcome);
}

RowMessage rowMessage(const QString &cell, const QStringList &values)
{
    const std::optional<NamedMessage> named = messageNamed(cell);
    if (!named)
        return fault(0, QStringLiteral("\"%1\" is no message; a message cell names a channel "
                                       "(%2), Send all or Clear all.")
                            .arg(cell, QString::fromStdString(channelRangesText())));
    switch (named->kind) {
    case MessageKind::Channel: {
        // Looked at before the row's own value, so a stray value elsewhere is the fault reported
        // when both are wrong.
        if (const int other = filledChannel(values, named->channel))
            return fault(
                other,
                QStringLiteral("a %1 row holds %1's value only.").arg(nameOf(named->channel)));
        RowMessage row{channelSend(named->channel, values.at(named->channel - 1)), {}, 0};
        if (!row.message.built.ok())
            return fault(named->channel, row.message.built.error());
        return row;
    }
    case MessageKind::AllChannels:
        // Each value alone, so that the fault is placed in its cell.
        for (int number = 1; number <= channelCount; ++number) {
            // Built only to be checked; the message that is returned is built from all the values
            // once each has passed.
            const BuiltMessage one = channelMessage(number, values.at(number - 1));
            if (!one.ok())
                return fault(number, one.error());
        }
        return {allChannelsSend(values), {}, 0};
    case MessageKind::ClearAll:
        break;
    }
    // Only Clear all gets here. Channels count from 1, so excepting 0 excepts none and a value in
    // any cell is a fault.
    if (const int other = filledChannel(values, 0))
        return fault(other, QStringLiteral("a Clear all row holds no value."));
    return {clearAllSend(), {}, 0};
}
