#include "SeriesText.h"

std::optional<QByteArray> fromLocalCodePage(const QByteArray &)
{
    return std::nullopt;
}
