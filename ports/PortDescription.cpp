/*
 * Turns port facts into display text and cleans raw system strings. Empty facts leave no blank
 * line, because they never enter the list of lines.
 */
#include "PortDescription.h"

#include <algorithm>

std::string describePort(const PortFacts &facts)
{
    std::vector<std::string> lines;
    const auto add = [&lines](std::string line) {
        if (!line.empty())
            lines.push_back(std::move(line));
    };
    add(facts.friendlyName);
    std::string device = facts.manufacturer;
    // The space goes in only after a manufacturer, so a product alone starts its line.
    if (!facts.product.empty())
        device += (device.empty() ? "" : " ") + facts.product;
    add(device);
    if (!facts.serialNumber.empty())
        add("Serial number " + facts.serialNumber);
    if (!facts.usbId.empty())
        add("USB ID " + facts.usbId);
    add(facts.stableName);
    if (!facts.driver.empty())
        add("Driver " + facts.driver);

    std::string text;
    for (const std::string &line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

std::string cleanSystemText(std::string text)
{
    // Replacing comes before trimming, so a trailing line break goes too: "\tUSB\nPort\r\n"
    // becomes "USB Port".
    std::replace_if(
        text.begin(), text.end(),
        [](char c) {
            // Where char is signed, UTF-8 bytes from 0x80 up would be negative and count as
            // control characters.
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x20 || byte == 0x7f;
        },
        ' ');
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
