#pragma once

#include "Channels.h"
#include "PortBox.h"
#include "PortKeeper.h"

#include <QWidget>

#include <array>
#include <optional>

struct BuiltMessage;
class QGroupBox;
class QLineEdit;
class QPushButton;

// The program's only window. It lays out the controls and wires each one to its operation;
// the messages, the link and the port list live outside it.
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    // Where the port list and its descriptions come from; the system's unless a test says
    // otherwise.
    using PortLister = PortBox::Lister;
    using PortDescriber = PortBox::Describer;
    // What tells one adapter from another, when the same one comes back after an unplug.
    using AdapterIdentifier = PortKeeper::Identify;

    explicit TForm1(PortLister listPorts = {}, PortDescriber describePorts = {},
                    AdapterIdentifier identify = {}, QWidget *parent = nullptr);
    // Releases a link that is still held.
    ~TForm1() override;

    QPushButton *OpenRS;
    PortBox *port;
    QPushButton *CloseRS;
    std::array<QGroupBox *, channelCount / channelsPerGroup> GroupBox{};
    std::array<QLineEdit *, channelCount> Edit{};     // value box of channel k at k − 1
    std::array<QPushButton *, channelCount> Button{}; // button of channel k at k − 1
    QPushButton *Button17;
    QPushButton *Button18;

private:
    void FormCreate();
    void OpenRSClick();
    void CloseRSClick();
    void ButtonClick(int channelNumber); // Button1 … Button16
    void Button17Click();
    void Button18Click();

    void buildChannelGroups();
    void setTabOrder();
    void showLinkHeld(bool held);
    // Opens the named port into Serial; its device, or none with `error` set.
    std::optional<QString> openLink(const QString &name, QString *error);
    void portGone(const QString &message);
    void showWriteFailure();
    // True when a link is held; otherwise tells the operator that no port is open.
    bool linkHeld();
    void send(const BuiltMessage &message);

    PortKeeper *keeper; // tells of an unplug, and opens the same adapter again
};
