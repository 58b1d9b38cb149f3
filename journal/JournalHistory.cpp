#include "JournalHistory.h"

#include "JournalFormat.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// The layout of a journal whose first line is `line`; none when it is not the header.
std::optional<JournalDialect> headerDialect(QByteArray line)
{
    JournalDialect dialect;
    dialect.byteOrderMark = line.startsWith(utf8ByteOrderMark);
    if (dialect.byteOrderMark)
        line.remove(0, qsizetype(sizeof utf8ByteOrderMark) - 1);
    if (line.endsWith('\n')) {
        dialect.lineEnd = line.endsWith("\r\n") ? "\r\n" : "\n";
    } else {
        // The header alone, cut before its line end, is still the header.
        dialect.lineEnd = systemJournalDialect().lineEnd;
        line += dialect.lineEnd;
    }
    for (const char separator : {',', ';', '\t'}) {
        dialect.separator = separator;
        if (line == journalHeader(dialect))
            return dialect;
    }
    return std::nullopt;
}

} // namespace

JournalHistory readJournalHistory(QIODevice &file)
{
    JournalHistory history;
    QByteArray line = file.readLine();
    if (line.isEmpty())
        return history;
    history.empty = false;
    history.dialect = headerDialect(line);
    history.journal = history.dialect.has_value();
    if (!history.journal)
        return history;
    const QString separator =
        QRegularExpression::escape(QString(QLatin1Char(history.dialect->separator)));
    const QRegularExpression rowStart(
        QStringLiteral(
            "^(\\d{1,12}(?:\\.\\d+)?)%1(\\d{4}-\\d\\d-\\d\\dT[0-9:.]+(?:Z|[+-]\\d\\d:\\d\\d))%1")
            .arg(separator));
    // From the header on, so that a header without its line end is known to lack it.
    for (; !line.isEmpty(); line = file.readLine()) {
        history.endsWithLineBreak = line.endsWith('\n');
        const QRegularExpressionMatch match = rowStart.match(QString::fromUtf8(line));
        if (!match.hasMatch())
            continue;
        const QDateTime time = QDateTime::fromString(match.captured(2), Qt::ISODateWithMs);
        if (!time.isValid())
            continue;
        const std::chrono::milliseconds t(std::llround(match.captured(1).toDouble() * 1000));
        if (!history.start)
            history.start = time.addMSecs(-t.count());
        history.lastT = std::max(history.lastT, t);
    }
    return history;
}
