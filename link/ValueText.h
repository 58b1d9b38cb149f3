#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// True when `text` holds a control character (U+0000–U+001F, U+007F, U+0080–U+009F). The
// device would take such a byte as part of the value, yet the operator never sees it.
bool hasControlCharacter(const QString &text);

// The bytes that a value text puts on the wire: one byte per character in the system's 8-bit
// code page (the ANSI code page on Windows, ISO-8859-1 elsewhere), with nothing trimmed or
// converted. None when a character has no single byte in that code page. Control characters
// are not looked at here; hasControlCharacter() refuses them on every system.
std::optional<QByteArray> valueBytes(const QString &text);
