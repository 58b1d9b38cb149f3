#pragma once

#include <QRect>
#include <QString>

class QComboBox;

// The first entry of `box`'s open drop-down whose name is cut, because the list leaves it
// less room than it needs beside the scroll bar, with the widths; empty when every name fits.
QString firstCutEntry(const QComboBox *box);

// Opens `box`'s drop-down, which holds more entries than it shows at once, and closes it
// again. Empty when it showed with a scroll bar, cut no name, and left the box at `geometry`;
// otherwise what went wrong.
QString wholeNamesFault(QComboBox *box, const QRect &geometry);
