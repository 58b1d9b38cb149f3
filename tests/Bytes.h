#pragma once

#include <QByteArray>

#include <initializer_list>

// The bytes with these values, written as numbers: bytes({0x01, '1', '2'}).
inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}
