#include "JournalHistory.h"

#include "JournalFormat.h"

#include <QRegularExpression>

#include <cmath>

JournalHistory readJournalHistory(QIODevice &file)
{
    static const QRegularExpression rowStart(QStringLiteral(
        "^(\\d{1,12}(?:\\.\\d+)?),(\\d{4}-\\d\\d-\\d\\dT[0-9:.]+(?:Z|[+-]\\d\\d:\\d\\d)),"));
    JournalHistory history;
    const QByteArray header = journalHeader();
    QByteArray line = file.readLine();
    if (line.isEmpty())
        return history;
    history.empty = false;
    // The header alone, cut before its line end, is still the header.
    const QByteArray names = header.chopped(1);
    history.journal = line == header || line == names + "\r\n" || line == names;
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
