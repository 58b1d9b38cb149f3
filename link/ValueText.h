#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The bytes that a value text puts on the wire: one byte per character in the system's 8-bit
// code page (the ANSI code page on Windows, ISO-8859-1 elsewhere), with nothing trimmed or
// converted. None when a character has no single byte in that code page.
std::optional<QByteArray> valueBytes(const QString &text);
