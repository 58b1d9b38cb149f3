#pragma once

#include <QByteArray>

class QString;

// How a journal's bytes are laid out. On Windows a journal is written so that a double-click
// opens it in the user's spreadsheet in columns with its text intact: a UTF-8 byte order mark,
// CRLF, and the user's list separator, which is what Excel splits a .csv file by. Elsewhere it
// is plain RFC 4180 with LF. A journal that goes on keeps the layout it was started with, so
// that it stays one file, whichever system appends to it.
struct JournalDialect
{
    char separator = ',';       // a comma, a semicolon or a tab: what a series may use
    QByteArray lineEnd = "\n";  // "\n" or "\r\n"
    bool byteOrderMark = false; // a new file starts with EF BB BF

    bool operator==(const JournalDialect &) const = default;
};

// The UTF-8 byte order mark.
inline constexpr char utf8ByteOrderMark[] = "\xEF\xBB\xBF";

// The layout of a new journal on this system (JournalDialect_linux.cpp, _win.cpp).
JournalDialect systemJournalDialect();

// The list separator that a journal takes from a system setting `text`: a comma, semicolon or
// tab as it is; a comma for any other, such as the Arabic semicolon, which no series reader
// here splits by.
char journalSeparator(const QString &text);
