#pragma once

#include <QString>

class QComboBox;

// The first entry of `box`'s open drop-down whose name is cut, because the list leaves it
// less room than it needs beside the scroll bar, with the widths; empty when every name fits.
QString firstCutEntry(const QComboBox *box);
