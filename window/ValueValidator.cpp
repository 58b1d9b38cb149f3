#include "ValueValidator.h"

#include "ValueText.h"

QValidator::State ValueValidator::validate(QString &input, int &) const
{
    return valueBytes(input) ? Acceptable : Invalid;
}
