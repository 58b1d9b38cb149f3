/*
 * Reduces a list separator text to one character, testing for a tab before trimming would erase
 * it.
 */
#include "JournalDialect.h"

#include <QString>

char journalSeparator(const QString &text)
{
    if (text == QLatin1String("\t"))
        return '\t';
    if (text.trimmed() == QLatin1String(";"))
        return ';';
    return ',';
}
