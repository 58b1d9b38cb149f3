#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include <string_view>

// A series file's bytes as UTF-8, whichever way a spreadsheet saved them: UTF-8 with or
// without a byte order mark, UTF-16 with one (Excel's "Unicode text"), and on Windows a file
// that is not UTF-8 in the ANSI code page (Excel's "CSV (Comma delimited)").
// UTF-16 that is no text, a lone surrogate or a last byte without its pair, is kept in `utf8`
// as a byte that UTF-8 never has, so that the series' check refuses it at its row and column.
struct SeriesText
{
    QByteArray utf8;
    QString error;      // why the bytes cannot be read, and how to save them; empty when read
    bool utf16 = false; // read as UTF-16, so a cell that is no UTF-8 was no UTF-16
};

SeriesText decodeSeriesText(QByteArray raw);

// True when `bytes` are well-formed UTF-8.
bool isUtf8(std::string_view bytes);

// What a file that is not UTF-8 reads as on this system: the ANSI code page on Windows;
// elsewhere none, since no one code page is the spreadsheets' there.
std::optional<QByteArray> fromLocalCodePage(const QByteArray &raw);

// How to save a file this program can read, for the messages that refuse one.
inline constexpr char16_t saveAsUtf8[] = u"save it as \"CSV UTF-8\"";
