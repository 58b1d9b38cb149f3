/*
 * Turns the text of a series row's t and of --every into whole microseconds, or into a reason for
 * refusing it. Both parsers match the whole trimmed text against a pattern first, so signs,
 * exponents and stray words never reach the conversion, and then check the range before rounding.
 */
#include "Durations.h"

#include "ShownText.h"

#include <QRegularExpression>

#include <cmath>

Seconds parseSeconds(const std::string &text, bool decimalComma)
{
    static const QRegularExpression point(QStringLiteral("^\\d+(\\.\\d+)?$"));
    static const QRegularExpression pointOrComma(QStringLiteral("^\\d+([.,]\\d+)?$"));
    QString seconds = QString::fromUtf8(text).trimmed();
    const long long limit =
        std::chrono::duration_cast<std::chrono::seconds>(longestSeriesTime).count();
    if (!(decimalComma ? pointOrComma : point).match(seconds).hasMatch())
        return {Microseconds(0), QStringLiteral("\"%1\" is no time; t is in seconds, such as 2.5.")
                                     .arg(shownText(QString::fromUtf8(text)))};
    // A comma gets this far only when decimalComma let it through; "2,5" becomes 2.5 and so
    // 2500000 microseconds.
    seconds.replace(QLatin1Char(','), QLatin1Char('.'));
    const double value = seconds.toDouble();
    // Written as a negated <= so that a value that is not a number would be refused too.
    if (!(value <= static_cast<double>(limit)))
        return {Microseconds(0), QStringLiteral("%1 s is over the limit: t goes up to %2 s "
                                                "(365 days).")
                                     .arg(shownText(QString::fromUtf8(text)))
                                     .arg(limit)};
    return {Microseconds(std::llround(value * 1e6)), {}};
}

Duration parseDuration(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d+(?:\\.\\d+)?)(ms|s)$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return {Microseconds(0), Duration::NotADuration};
    const double scale = match.captured(2) == QLatin1String("ms") ? 1e3 : 1e6;
    const double micros = match.captured(1).toDouble() * scale;
    // Compared before rounding: "0.9996ms" is 999.6 microseconds and too short, though it would
    // round to 1000.
    if (micros < static_cast<double>(shortestInterval.count()))
        return {Microseconds(0), Duration::TooShort};
    if (!(micros <= static_cast<double>(longestInterval.count())))
        return {Microseconds(0), Duration::TooLong};
    return {Microseconds(std::llround(micros)), Duration::None};
}
