#include "PortBox.h"

#include "AccessibleTexts.h"
#include "PortChoice.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextDocument>

#include <algorithm>

namespace {

// Tooltips take rich text when it looks like it; a USB descriptor is not to be rendered.
QString plainToolTip(const std::string &description)
{
    if (description.empty())
        return {};
    return Qt::convertFromPlainText(QString::fromStdString(description), Qt::WhiteSpaceNormal);
}

} // namespace

PortBox::PortBox(Lister list, Describer describe, QWidget *parent)
    : QComboBox(parent)
    , m_list(std::move(list))
    , m_describe(std::move(describe))
{
    setEditable(true);
    // What the operator types is what Open uses: no inline completion that could silently
    // lengthen "ttyUSB1" to a listed "ttyUSB10", and Enter adds nothing to the list.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::currentTextChanged, this, &PortBox::showDescriptionOf);
    // A name longer than the box shows from its start. Scrolled to its end, as Qt leaves a
    // picked one, \\.\COM15 shows as \COM15, which reads as a whole name of its own.
    connect(this, &QComboBox::currentIndexChanged, this, [this] { lineEdit()->home(false); });
}

void PortBox::preselect(const QString &name)
{
    setEditText(name);
    lineEdit()->home(false);
}

QString PortBox::refresh()
{
    const PortListText list = m_list();
    if (list.failure) {
        if (!m_failing)
            Q_EMIT listFailed(QString::fromStdString(portListFailureText(*list.failure)));
        m_failing = true;
        return {};
    }
    m_failing = false;
    const PortChoice choice = portChoice(list.commaText);
    const std::vector<std::string> descriptions = m_describe(choice.entries);

    const QString text = currentText();
    const int cursor = lineEdit()->cursorPosition();
    {
        // The text is put back below; nobody is to see it pass through empty.
        const QSignalBlocker quiet(this);
        clear();
        for (std::size_t i = 0; i < choice.entries.size(); ++i) {
            addItem(QString::fromStdString(choice.entries[i]));
            if (i < descriptions.size()) {
                setItemData(count() - 1, plainToolTip(descriptions[i]), Qt::ToolTipRole);
                setItemData(count() - 1, QString::fromStdString(descriptions[i]),
                            Qt::AccessibleDescriptionRole);
            }
        }
        setCurrentIndex(findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
        setEditText(text);
        lineEdit()->setCursorPosition(cursor);
    }
    fitDropDownToEntries();
    showDescriptionOf(text);
    return QString::fromStdString(choice.preselected);
}

void PortBox::showPopup()
{
    refresh();
    QComboBox::showPopup();
}

void PortBox::setNote(const QString &note)
{
    m_note = note;
    showDescriptionOf(currentText());
}

void PortBox::showDescriptionOf(const QString &text)
{
    const int index = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    const QString tip = index < 0 ? QString() : itemData(index, Qt::ToolTipRole).toString();
    setToolTip(m_note.isEmpty() ? tip
                                : Qt::convertFromPlainText(m_note, Qt::WhiteSpaceNormal) + tip);
    const QString description =
        index < 0 ? QString() : itemData(index, Qt::AccessibleDescriptionRole).toString();
    const QString accessible = description.isEmpty() ? portBoxText().description : description;
    setAccessibleDescription(m_note.isEmpty() ? accessible
                                              : m_note + QLatin1Char(' ') + accessible);
}

void PortBox::fitDropDownToEntries()
{
    // Qt makes the drop-down as wide as the box, or on some styles as wide as the widest text
    // without the scroll bar, which then covers the ends of the names.
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest =
            std::max(widest, view()->sizeHintForIndex(model()->index(i, modelColumn())).width());
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view());
    view()->setMinimumWidth(widest + scrollBar + 2 * view()->frameWidth());
}
