/*
 * Scans the text's UTF-16 units and stops at the first control character.
 */
#include "ValueText.h"

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            return true;
    }
    return false;
}
