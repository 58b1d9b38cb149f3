#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include <string_view>

// A series file's bytes as UTF-8, whichever way a spreadsheet saved them: UTF-8 with or
// without a byte order mark, UTF-16 with one (Excel's "Unicode text"), and on Windows a file
// that is not UTF-8 in the ANSI code page (Excel's "CSV (Comma delimited)").
struct SeriesText
{
    QByteArray utf8;
    QString error; // why the bytes cannot be read, and how to save them; empty when read
};

SeriesText decodeSeriesText(QByteArray raw);

// True when `bytes` are well-formed UTF-8.
bool isUtf8(std::string_view bytes);

// What a file that is not UTF-8 reads as on this system: the ANSI code page on Windows;
// elsewhere none, since no one code page is the spreadsheets' there.
std::optional<QByteArray> fromLocalCodePage(const QByteArray &raw);

// How to save a file this program can read, for the messages that refuse one.
inline constexpr char16_t saveAsUtf8[] = u"save it as \"CSV UTF-8\"";
