#pragma once

#include <QValidator>

// Keeps a value box to what goes on the wire as shown: text of printable characters that each
// have a single byte in the serial line's code page. A paste keeps only the text before its
// first line break, as single-line edits do on Windows; anything else with a control
// character, or with a character the code page lacks, is refused whole. The length limit is
// the box's own maxLength, which Qt applies before asking the validator.
class ValueValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};
