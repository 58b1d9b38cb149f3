#pragma once

#include <QValidator>

// Refuses text with a character that has no single byte in the serial line's code page, so
// that what a value box shows is exactly what goes on the wire. The length limit is the
// box's own maxLength.
class ValueValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};
