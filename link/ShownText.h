#pragma once

#include <QString>
#include <QStringView>

// A text from the user's file or arguments, fit to echo on a terminal: control characters
// (U+0000–U+001F, U+007F–U+009F) shown as \xNN, so that a file can neither cut a message at a
// NUL nor send escape sequences to the terminal; a backslash is doubled.
QString shownText(QStringView text);

// A name the operator typed, such as a port or a path, fit to echo: control characters as
// shownText() shows them, but backslashes as they are, since Windows' names are made of them.
QString shownPath(QStringView text);
