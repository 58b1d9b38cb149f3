/*
 * Answers for port names and descriptions from Qt Serial Port's list of available ports.
 */
#include "PortDescription.h"
#include "SerialPortList.h"

#include <QSerialPortInfo>

#include <algorithm>

std::vector<std::string> systemPortNames()
{
    std::vector<std::string> names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names.push_back(info.portName().toStdString());
    return names;
}

std::vector<std::string> systemPortDescriptions(const std::vector<std::string> &names)
{
    // The list is taken once, so that all names are matched against the same state and the
    // iterators from find_if() stay valid.
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    std::vector<std::string> descriptions;
    for (const std::string &name : names) {
        const auto info = std::find_if(ports.begin(), ports.end(), [&name](const auto &port) {
            return port.portName().toStdString() == name;
        });
        // A port that is no longer listed keeps empty facts and still gets an entry, so the
        // descriptions line up with names by index.
        PortFacts facts;
        if (info != ports.end()) {
            facts.manufacturer = cleanSystemText(info->manufacturer().toStdString());
            facts.product = cleanSystemText(info->description().toStdString());
            facts.serialNumber = cleanSystemText(info->serialNumber().toStdString());
        }
        descriptions.push_back(describePort(facts));
    }
    return descriptions;
}
