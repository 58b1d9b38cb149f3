#include "SerialPortList.h"

#include <QSerialPortInfo>

std::vector<std::string> systemPortNames()
{
    std::vector<std::string> names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names.push_back(info.portName().toStdString());
    return names;
}
