/*
 * Both functions share one pass over the text and differ only in whether a backslash is doubled.
 */
#include "ShownText.h"

namespace {

QString escaped(QStringView text, bool doubleBackslash)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // An escape character (0x1B) becomes \x1b; with doubling, the same four characters typed
        // literally become \\x1b, so the two stay distinct.
        if (code < 0x20 || (code >= 0x7F && code < 0xA0))
            shown += QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'));
        else if (code == u'\\' && doubleBackslash)
            shown += QStringLiteral("\\\\");
        else
            shown += c;
    }
    return shown;
}

} // namespace

QString shownText(QStringView text)
{
    return escaped(text, true);
}

QString shownPath(QStringView text)
{
    return escaped(text, false);
}
