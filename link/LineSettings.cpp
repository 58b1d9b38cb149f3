#include "LineSettings.h"

bool applyLineSettings(QSerialPort &port, const LineSettings &settings)
{
    return port.setBaudRate(settings.baudRate) && port.setDataBits(settings.dataBits) &&
           port.setParity(settings.parity) && port.setStopBits(settings.stopBits) &&
           port.setFlowControl(settings.flowControl);
}
