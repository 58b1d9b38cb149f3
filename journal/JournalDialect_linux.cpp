/*
 * New journals here take the default layout: comma, LF, no byte order mark.
 */
#include "JournalDialect.h"

JournalDialect systemJournalDialect()
{
    return {};
}
