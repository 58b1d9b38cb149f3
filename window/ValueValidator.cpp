#include "ValueValidator.h"

#include "ValueText.h"

#include <QRegularExpression>

QValidator::State ValueValidator::validate(QString &input, int &pos) const
{
    // The box never holds a line break, so one in `input` came with the text just inserted,
    // which ends at the cursor. Drop that text from the break on and keep what followed it.
    static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
    const qsizetype cut = input.indexOf(lineBreak);
    if (cut >= 0 && cut < pos) {
        input.remove(cut, pos - cut);
        pos = static_cast<int>(cut);
    }
    return !hasControlCharacter(input) && valueBytes(input) ? Acceptable : Invalid;
}
