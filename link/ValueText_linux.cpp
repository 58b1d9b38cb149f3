/*
 * Checks each character against 0xFF first, so toLatin1() replaces none.
 */
#include "ValueText.h"

std::optional<QByteArray> valueBytes(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return std::nullopt;
    }
    return text.toLatin1();
}
