#pragma once

#include <QString>

// What a screen reader says of each control, beside its caption: captions such as "U1" or
// "Open" name sixteen buttons alike and leave the value boxes unnamed.
struct AccessibleText
{
    QString name;
    QString description;
};

// Value box and button of a channel, by its name ("U1").
AccessibleText valueBoxText(const QString &channelName);
AccessibleText sendButtonText(const QString &channelName);

AccessibleText portBoxText();
AccessibleText openButtonText();
AccessibleText closeButtonText();
AccessibleText sendAllButtonText();
AccessibleText clearAllButtonText();
