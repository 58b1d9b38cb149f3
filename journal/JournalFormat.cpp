/*
 * Turns journal rows into CSV lines and translates messages to and from their cell names. A header
 * or row is gathered as a list of texts, which line() quotes, joins with the dialect's separator
 * and ends. Only position ties a value to its column, so columnNames() and journalLine() must keep
 * the same order.
 */
#include "JournalFormat.h"

#include "Channels.h"

#include <QStringList>

namespace {

QString latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QStringList columnNames()
{
    QStringList names{QStringLiteral("t"), latin1(journalTimeColumn), latin1(journalMessageColumn)};
    for (const Channel &channel : channels)
        names << latin1(channel.name);
    names << latin1(journalBytesColumn) << latin1(journalOutcomeColumn);
    return names;
}

// A field as RFC 4180 writes it: in quotes, with its quotes doubled, when it holds the
// separator, a quote or a line break; otherwise as it is, so that a value keeps its spaces.
QString csvField(const QString &text, char separator)
{
    for (const QChar c : text) {
        if (c == QLatin1Char(separator) || c == QLatin1Char('"') || c == QLatin1Char('\r') ||
            c == QLatin1Char('\n')) {
            QString quoted = text;
            // For example, say "hi" becomes "say ""hi""". A value 2,5 is quoted under a comma but
            // stays bare under a semicolon.
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            return QLatin1Char('"') + quoted + QLatin1Char('"');
        }
    }
    return text;
}

QByteArray line(const QStringList &fields, const JournalDialect &dialect)
{
    QStringList quoted;
    for (const QString &field : fields)
        quoted << csvField(field, dialect.separator);
    return quoted.join(QLatin1Char(dialect.separator)).toUtf8() + dialect.lineEnd;
}

// The remainder is padded to three digits: 12034 ms gives "12.034" and 5 ms gives "0.005".
QString seconds(std::chrono::milliseconds t)
{
    return QStringLiteral("%1.%2")
        .arg(t.count() / 1000)
        .arg(t.count() % 1000, 3, 10, QLatin1Char('0'));
}

} // namespace

// readJournalHistory() compares a file's first line with this byte for byte, so a renamed or moved
// column makes existing journals unrecognized.
QByteArray journalHeader(const JournalDialect &dialect)
{
    return line(columnNames(), dialect);
}

QByteArray journalLine(const JournalRow &row, const JournalDialect &dialect)
{
    const SentMessage &message = row.message;
    // One cell per channel, empty until filled, so a row keeps its width whatever the message
    // carried; channel 12's value goes to index 11.
    QStringList values(channelCount, QString());
    if (message.kind == MessageKind::Channel && !message.values.isEmpty())
        values[message.channel - 1] = message.values.front();
    else if (message.kind == MessageKind::AllChannels)
        for (qsizetype i = 0; i < std::min<qsizetype>(message.values.size(), channelCount); ++i)
            values[i] = message.values[i];
    QStringList fields{seconds(row.t), isoTime(row.time), messageName(message)};
    fields << values << QString::fromLatin1(message.built.bytes.toHex(' '))
           << (row.error.isEmpty() ? latin1(sentOutcome) : row.error);
    return line(fields, dialect);
}

QString messageName(const SentMessage &message)
{
    switch (message.kind) {
    case MessageKind::Channel:
        return latin1(channel(message.channel).name);
    case MessageKind::AllChannels:
        return latin1(sendAllName);
    case MessageKind::ClearAll:
        break;
    }
    return latin1(clearAllName);
}

// The inverse of messageName(), matching exactly: "H4" gives Channel with number 16, "h4" gives
// none.
std::optional<NamedMessage> messageNamed(const QString &cell)
{
    if (cell == latin1(sendAllName))
        return NamedMessage{MessageKind::AllChannels};
    if (cell == latin1(clearAllName))
        return NamedMessage{MessageKind::ClearAll};
    if (const std::optional<Channel> named = channelNamed(cell.toStdString()))
        return NamedMessage{MessageKind::Channel, named->number};
    return std::nullopt;
}

QString isoTime(const QDateTime &time)
{
    const int offset = time.offsetFromUtc() / 60;
    // The sign is written separately, so the digits come from the absolute value: -12600 seconds
    // is -210 minutes, written "-03:30".
    const int size = std::abs(offset);
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2")
               .arg(size / 60, 2, 10, QLatin1Char('0'))
               .arg(size % 60, 2, 10, QLatin1Char('0'));
}
