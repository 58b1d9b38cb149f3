/*
 * Passes the text through std::string, UTF-8 both ways, for withFullStop().
 */
#include "SystemText.h"

#include "FullStop.h"

QString sentence(const QString &reason)
{
    return QString::fromStdString(withFullStop(reason.toStdString()));
}
