#pragma once

#include <QString>

// A port opened (again), or why not: the device it stands for, or the reason for the operator.
struct LinkOpening
{
    QString device; // when it opened
    QString error;  // when it did not

    bool opened() const { return error.isEmpty(); }
    static LinkOpening failure(QString reason) { return {{}, std::move(reason)}; }
};
