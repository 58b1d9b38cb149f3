/*
 * Builds a new journal's layout around the list separator of the user's locale.
 */
#include "JournalDialect.h"

#include <QString>

#include <windows.h>

JournalDialect systemJournalDialect()
{
    wchar_t separator[LOCALE_NAME_MAX_LENGTH] = {};
    const int length =
        GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SLIST, separator, LOCALE_NAME_MAX_LENGTH);
    // The length counts the terminating null, so 1 is an empty setting and 0 a failed call; both
    // become a comma.
    const QString setting =
        length > 1 ? QString::fromWCharArray(separator, length - 1) : QStringLiteral(",");
    return {journalSeparator(setting), "\r\n", true};
}
