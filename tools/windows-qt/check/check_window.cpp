// Uses what the programs use of Qt, so that linking it pulls in the same libraries and plugins.
#include <QApplication>
#include <QComboBox>
#include <QSerialPort>
#include <QSerialPortInfo>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QComboBox ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports.addItem(info.portName());
    QSerialPort port;
    port.setBaudRate(QSerialPort::Baud19200);
    ports.show();
    return 0;
}
