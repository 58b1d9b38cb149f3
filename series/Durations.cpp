/*
 * Turns written times into whole microseconds and back into text. Both parsers work in a double of
 * microseconds, compare it with their limits in that form and round it only then, so that no
 * oversized number reaches the integer conversion. parseDuration() tries a sum of units first and
 * a clock time second; parseSeconds() tries a clock time first and plain seconds second, and words
 * its own refusals. durationText() writes its units from the largest down, the order that
 * unitSum() insists on.
 */
#include "Durations.h"

#include "ShownText.h"

#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace {

using namespace std::chrono;

// [h:]mm:ss[.fff] in microseconds; none when `text` is no clock time. Seconds stay under 60,
// and so do minutes after hours; minutes alone may run on, as "[mm]:ss" cells do.
std::optional<double> clockTime(const QString &text, bool decimalComma)
{
    static const QRegularExpression point(
        QStringLiteral("^(?:(\\d+):)?(\\d{1,}):(\\d\\d)(?:\\.(\\d+))?$"));
    static const QRegularExpression pointOrComma(
        QStringLiteral("^(?:(\\d+):)?(\\d{1,}):(\\d\\d)(?:[.,](\\d+))?$"));
    const QRegularExpressionMatch match = (decimalComma ? pointOrComma : point).match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // The first group is set only when there are two colons: in "01:30" the 01 is minutes, in
    // "1:02:03" the 1 is hours.
    const bool hours = match.hasCaptured(1);
    const double minutes = match.captured(2).toDouble();
    const double seconds = match.captured(3).toDouble();
    // After hours the minutes need exactly two digits, so "1:5:00" is refused, while "90:00"
    // passes as ninety minutes.
    if (seconds >= 60 || (hours && minutes >= 60) || (hours && match.captured(2).size() != 2))
        return std::nullopt;
    // Only the digits after the mark are captured, so point and comma need no telling apart: "5"
    // gives 0.5 and "05" gives 0.05.
    const double fraction =
        match.hasCaptured(4) ? (QStringLiteral("0.") + match.captured(4)).toDouble() : 0.0;
    return ((hours ? match.captured(1).toDouble() * 3600 : 0) + minutes * 60 + seconds + fraction) *
           1e6;
}

// A sum of numbers with units, each unit once, from the largest down; none otherwise.
std::optional<double> unitSum(const QString &text)
{
    // "ms" has to stand before "m" in the alternatives: otherwise "500ms" would match as 500 m and
    // fail on the "s" left over.
    static const QRegularExpression part(QStringLiteral("\\s*(\\d+(?:\\.\\d+)?)(ms|s|m|h)\\s*"));
    static const QStringList units{QStringLiteral("h"), QStringLiteral("m"), QStringLiteral("s"),
                                   QStringLiteral("ms")};
    static const double scales[] = {3600e6, 60e6, 1e6, 1e3};
    double micros = 0;
    qsizetype at = 0;
    qsizetype nextUnit = 0;
    while (at < text.size()) {
        // The match is tied to `at`, so that stray text between two parts ends the reading instead
        // of being jumped over.
        const QRegularExpressionMatch match =
            part.match(text, at, QRegularExpression::NormalMatch,
                       QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch())
            return std::nullopt;
        const qsizetype unit = units.indexOf(match.captured(2));
        // `nextUnit` is the first index still allowed. In "1m30s", m is 1 and s is 2, which
        // passes; "30s1m" (1 after 3) and "1m1m" (1 after 2) are refused.
        if (unit < nextUnit)
            return std::nullopt;
        micros += match.captured(1).toDouble() * scales[unit];
        nextUnit = unit + 1;
        at = match.capturedEnd(0);
    }
    // Empty text never enters the loop and is no duration, rather than a duration of zero.
    return at > 0 ? std::optional<double>(micros) : std::nullopt;
}

// `value` with up to `decimals` decimals, the trailing zeros left out.
QString trimmed(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    // Zeros are cut only behind a point, since those of a whole number such as "500" count.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

} // namespace

Duration parseDuration(const QString &text)
{
    const QString given = text.trimmed();
    std::optional<double> micros = unitSum(given);
    if (!micros)
        micros = clockTime(given, false);
    if (!micros)
        return {Microseconds(0), Duration::NotADuration};
    if (*micros < static_cast<double>(shortestInterval.count()))
        return {Microseconds(0), Duration::TooShort};
    // Digits too many for a double become infinity, which this refuses before llround() sees it;
    // the negated test would refuse a NaN as well.
    if (!(*micros <= static_cast<double>(longestInterval.count())))
        return {Microseconds(0), Duration::TooLong};
    return {Microseconds(std::llround(*micros)), Duration::None};
}

QString durationText(Microseconds time)
{
    if (time < seconds(1))
        return trimmed(static_cast<double>(time.count()) / 1e3, 3) + QStringLiteral("ms");
    // Rounding comes before the split, so that a carry reaches the larger units: 59.9996 s becomes
    // 60000 ms and prints "1m", not "60s".
    const long long ms = duration_cast<milliseconds>(time + microseconds(500)).count();
    const long long hours = ms / 3'600'000;
    const long long minutes = ms / 60'000 % 60;
    const long long rest = ms % 60'000;
    QString text;
    if (hours > 0)
        text += QStringLiteral("%1h").arg(hours);
    // Zero minutes are written only between hours and seconds: 3605000 ms gives "1h0m5s", 7200000
    // ms just "2h".
    if (minutes > 0 || (hours > 0 && rest > 0))
        text += QStringLiteral("%1m").arg(minutes);
    if (rest > 0 || text.isEmpty())
        text += trimmed(static_cast<double>(rest) / 1e3, 3) + QStringLiteral("s");
    return text;
}

Seconds parseSeconds(const std::string &text, bool decimalComma)
{
    static const QRegularExpression point(QStringLiteral("^\\d+(\\.\\d+)?$"));
    static const QRegularExpression pointOrComma(QStringLiteral("^\\d+([.,]\\d+)?$"));
    QString seconds = QString::fromUtf8(text).trimmed();
    const long long limit = duration_cast<std::chrono::seconds>(longestSeriesTime).count();
    std::optional<double> micros = clockTime(seconds, decimalComma);
    if (!micros && (decimalComma ? pointOrComma : point).match(seconds).hasMatch())
        micros = seconds.replace(QLatin1Char(','), QLatin1Char('.')).toDouble() * 1e6;
    if (!micros)
        return {Microseconds(0),
                QStringLiteral("\"%1\" is no time; a time is in seconds, such as 2.5, or "
                               "[h:]mm:ss, such as 01:30 or 00:00:01.5.")
                    .arg(shownText(QString::fromUtf8(text)))};
    // The message quotes `text`, because `seconds` may have had its comma replaced by now.
    if (!(*micros <= static_cast<double>(limit) * 1e6))
        return {Microseconds(0), QStringLiteral("%1 is over the limit: a time goes up to %2 s "
                                                "(365 days).")
                                     .arg(shownText(QString::fromUtf8(text)))
                                     .arg(limit)};
    return {Microseconds(std::llround(*micros)), {}};
}
