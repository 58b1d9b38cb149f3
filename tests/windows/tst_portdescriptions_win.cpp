// The friendly names and the instance ids that Windows keeps for its serial devices, read
// through SetupAPI from devices of the Ports class that the suite registers in Wine's registry
// and removes again.
#include "PortDescription.h"
#include "RegisteredPort.h"
#include "SystemPorts.h"

#include <QTest>

#include <string>

using Names = std::vector<std::string>;

class TestPortDescriptionsWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void friendlyNameDescribesItsPort()
    {
        const RegisteredPort adapter(L"COM42", L"USB Serial Port (COM42)");
        QVERIFY2(adapter.registered(),
                 qPrintable(QString("SetupAPI error %1").arg(adapter.error())));
        // Port names are not case-sensitive on Windows; a port with no device says nothing.
        QCOMPARE(systemPortDescriptions({"COM42", "com42", "COM43"}),
                 (Names{"USB Serial Port (COM42)", "USB Serial Port (COM42)", ""}));
    }

    void noDeviceNoDescription()
    {
        QCOMPARE(systemPortDescriptions({"COM42"}), Names{""});
        QCOMPARE(systemPortDescriptions({}), Names{});
    }

    // An adapter is known by its device instance id, under any spelling of its port's name;
    // another adapter on the same name is another adapter, and a port with no device is none.
    void instanceIdTellsAdaptersApart()
    {
        const std::string firstId = R"(FTDIBUS\VID_0403+PID_6001+A50285BIA\0000)";
        AdapterIdentity first;
        {
            const RegisteredPort adapter(L"COM42", L"USB Serial Port (COM42)",
                                         LR"(FTDIBUS\VID_0403+PID_6001+A50285BIA\0000)");
            QVERIFY2(adapter.registered(),
                     qPrintable(QString("SetupAPI error %1").arg(adapter.error())));
            first = systemAdapterIdentity(R"(\\.\COM42)");
            QCOMPARE(first.text, firstId);
            QCOMPARE(systemAdapterIdentity("com42").text, firstId);
            QVERIFY(!systemAdapterIdentity("COM43").known());
        }
        QVERIFY(!systemAdapterIdentity("COM42").known());

        const RegisteredPort other(L"COM42", L"USB Serial Port (COM42)",
                                   LR"(FTDIBUS\VID_0403+PID_6001+A7QX31CEA\0000)");
        QVERIFY2(other.registered(), qPrintable(QString("SetupAPI error %1").arg(other.error())));
        const AdapterIdentity second = systemAdapterIdentity("COM42");
        QCOMPARE(second.text, std::string(R"(FTDIBUS\VID_0403+PID_6001+A7QX31CEA\0000)"));
        QVERIFY(!sameAdapter(first, second));
        QVERIFY(sameAdapter(second, systemAdapterIdentity(R"(\\.\COM42)")));
    }
};

QTEST_GUILESS_MAIN(TestPortDescriptionsWindows)
#include "tst_portdescriptions_win.moc"
