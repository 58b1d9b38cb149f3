#pragma once

#include <QString>

// The program's title: the window caption, the task bar entry and the error box caption.
inline QString applicationTitle()
{
    return QStringLiteral("RS232 tester");
}
