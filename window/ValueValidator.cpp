/*
 * Checks each edit of a value box and explains refusals. validate() trims a pasted line break,
 * then stores what refusal() says about the result; a non-empty reason makes it return Invalid.
 * QLineEdit then emits inputRejected, whose handler shows the stored reason in the window's
 * RefusalTip.
 */
#include "ValueValidator.h"

#include "RefusalTip.h"
#include "ValueText.h"

#include <QLineEdit>
#include <QRegularExpression>

namespace {

QString characterName(char32_t c)
{
    if (c == U'\t')
        return QStringLiteral("A tab");
    // Padded to four hex digits: é gives U+00E9.
    const QString code =
        QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
    const QString text = QString::fromUcs4(&c, 1);
    if (hasControlCharacter(text))
        return QStringLiteral("The control character %1").arg(code);
    return QStringLiteral("\u201C%1\u201D (%2)").arg(text, code);
}

} // namespace

void ValueValidator::install(QLineEdit *box)
{
    auto *validator = new ValueValidator(box);
    box->setValidator(validator);
    QObject::connect(box, &QLineEdit::inputRejected, box, [box, validator] {
        // The reason is empty when the last validate() accepted, and then no note appears, since
        // Qt can also reject input for its length.
        if (!validator->m_lastRefusal.isEmpty())
            RefusalTip::of(box)->showText(box, validator->m_lastRefusal);
    });
}

QString ValueValidator::refusal(const QString &text)
{
    // Going by code points keeps a surrogate pair together as one character in the message.
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        if (hasControlCharacter(one))
            return characterName(c) + QStringLiteral(" is not taken: a value is printable text.");
        if (!valueBytes(one))
            return characterName(c) +
                   QStringLiteral(" is not taken: the serial line's code page has no single byte "
                                  "for it.");
    }
    return {};
}

QValidator::State ValueValidator::validate(QString &input, int &pos) const
{
    // The box never holds a line break, so one in `input` came with the text just inserted,
    // which ends at the cursor. Drop that text from the break on and keep what followed it.
    static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
    // Pasting "3\n4" between the digits of "12" gives "13\n42" with pos 4: cut is 2, two
    // characters go, and "132" remains with the cursor at 2.
    const qsizetype cut = input.indexOf(lineBreak);
    if (cut >= 0 && cut < pos) {
        input.remove(cut, pos - cut);
        pos = static_cast<int>(cut);
    }
    m_lastRefusal = refusal(input);
    return m_lastRefusal.isEmpty() ? Acceptable : Invalid;
}
