/*
 * Parses the list text once and copies its first entry as preselection.
 */
#include "PortChoice.h"

#include "CommaList.h"

PortChoice portChoice(std::string_view portListText)
{
    PortChoice choice{fromCommaText(portListText), {}};
    if (!choice.entries.empty())
        choice.preselected = choice.entries.front();
    return choice;
}
