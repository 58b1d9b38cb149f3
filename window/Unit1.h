#pragma once

#include "Channels.h"

#include <QWidget>

#include <array>
#include <functional>
#include <string>

struct BuiltMessage;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

// The program's only window. It lays out the controls and wires each one to its operation;
// the messages, the link and the port list live outside it.
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    // Where the port list text comes from; the system's list unless a test says otherwise.
    using PortLister = std::function<std::string()>;

    explicit TForm1(PortLister listPorts = {}, QWidget *parent = nullptr);
    // Releases a link that is still held.
    ~TForm1() override;

    QPushButton *OpenRS;
    QComboBox *port;
    QPushButton *CloseRS;
    std::array<QGroupBox *, channelCount / channelsPerGroup> GroupBox{};
    std::array<QLineEdit *, channelCount> Edit{};     // value box of channel k at k − 1
    std::array<QPushButton *, channelCount> Button{}; // button of channel k at k − 1
    QPushButton *Button17;
    QPushButton *Button18;

private:
    void FormCreate(const PortLister &listPorts);
    void OpenRSClick();
    void CloseRSClick();
    void ButtonClick(int channelNumber); // Button1 … Button16
    void Button17Click();
    void Button18Click();

    void buildChannelGroups();
    void setTabOrder();
    void showLinkHeld(bool held);
    // True when a link is held; otherwise tells the operator that no port is open.
    bool linkHeld();
    void send(const BuiltMessage &message);
};
