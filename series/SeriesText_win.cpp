#include "SeriesText.h"

// Excel's "CSV (Comma delimited)" is written in the ANSI code page, which Qt's local 8-bit
// encoding is on Windows.
std::optional<QByteArray> fromLocalCodePage(const QByteArray &raw)
{
    return QString::fromLocal8Bit(raw).toUtf8();
}
