/*
 * Builds the name and description of each control as a pair of texts. The channel functions put
 * the caller's channel name into both parts, while the others take no argument. Limits and line
 * settings come from shared constants and functions, so those texts follow a change there.
 */
#include "AccessibleTexts.h"

#include "Channels.h"
#include "LineSettings.h"

AccessibleText valueBoxText(const QString &channelName)
{
    return {QStringLiteral("%1 value").arg(channelName),
            QStringLiteral("The text that Send %1 puts on the line after the channel's code, at "
                           "most %2 characters.")
                .arg(channelName)
                .arg(maxValueBytes)};
}

AccessibleText sendButtonText(const QString &channelName)
{
    // One arg call fills both %1 places of the description.
    return {QStringLiteral("Send %1").arg(channelName),
            QStringLiteral("Sends channel %1: its code and the text of the %1 value box.")
                .arg(channelName)};
}

AccessibleText portBoxText()
{
    return {QStringLiteral("Serial port"),
            QStringLiteral("The serial port that Open opens; pick a listed port or type its "
                           "name.")};
}

AccessibleText openButtonText()
{
    // The two-argument arg fills both places in one pass, so a "%2" within the first text would
    // stay as it is.
    return {QStringLiteral("Open port"), QStringLiteral("Opens the serial port at %1, %2.")
                                             .arg(spelledLineText(), flowControlText())};
}

AccessibleText closeButtonText()
{
    return {QStringLiteral("Close port"), QStringLiteral("Closes the open serial port.")};
}

AccessibleText sendAllButtonText()
{
    // The sixteen is written out, so it does not follow the channel count.
    return {QStringLiteral("Send all channels"),
            QStringLiteral("Sends all sixteen values in one message.")};
}

AccessibleText clearAllButtonText()
{
    return {QStringLiteral("Clear all channels"),
            QStringLiteral("Sends the byte that clears every channel of the device.")};
}
