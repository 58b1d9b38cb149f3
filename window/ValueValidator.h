#pragma once

#include <QValidator>

class QLineEdit;

// Keeps a value box to what goes on the wire as shown: text of printable characters that each
// have a single byte in the serial line's code page. A paste keeps only the text before its
// first line break, as single-line edits do on Windows; anything else with a control
// character, or with a character the code page lacks, is refused whole. The length limit is
// the box's own maxLength, which Qt applies before asking the validator.
class ValueValidator : public QValidator
{
public:
    using QValidator::QValidator;

    // Sets a ValueValidator on `box` and shows a short note at the box (a RefusalTip), naming
    // the character and why, whenever it refuses what was typed or pasted, as Windows does for
    // a numeric edit: otherwise the character would vanish without a sign.
    static void install(QLineEdit *box);

    State validate(QString &input, int &pos) const override;

    // Why `text` cannot go into a value box, naming its first refused character; empty when
    // it can.
    static QString refusal(const QString &text);

private:
    mutable QString m_lastRefusal; // of the last validate(), which Qt calls before it rejects
};
