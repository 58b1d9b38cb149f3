#pragma once

#include "Channels.h"
#include "LinkOpening.h"
#include "PacedSends.h"
#include "PortBox.h"
#include "PortKeeper.h"
#include "SentMessage.h"

#include <QWidget>

#include <array>
#include <optional>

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
    // Releases the link if this window opened it and it is still held.
    ~TForm1() override;

Q_SIGNALS:
    // Each message the operator tried to send, and the error shown for it (empty: it was
    // sent), told as soon as the write has returned; for the journal.
    void messageAttempted(const SentMessage &message, const QString &error);
    // A message's bytes are about to be written: the moment a journal stamps it with.
    void writeBeginning();

private:
    // The controls, each also found by its object name, which is the same as its member's
    // ("Edit2", "Button17").
    QPushButton *OpenRS;
    PortBox *port;
    QPushButton *CloseRS;
    std::array<QGroupBox *, channelCount / channelsPerGroup> GroupBox{};
    std::array<QLineEdit *, channelCount> Edit{};     // value box of channel k at k − 1
    std::array<QPushButton *, channelCount> Button{}; // button of channel k at k − 1
    QPushButton *Button17;
    QPushButton *Button18;

    void FormCreate();
    void OpenRSClick();
    void CloseRSClick();
    void ButtonClick(int channelNumber); // Button1 … Button16
    void Button17Click();
    void Button18Click();

    void buildChannelGroups();
    void setTabOrder();
    void showLinkHeld(bool held);
    // Opens the named port into Serial: its device, or why it did not open.
    LinkOpening openLink(const QString &name);
    void closeLink();
    void portGone(const QString &message);
    // Sends now, or after what waits already and the pause the line needs.
    void send(const SentMessage &message);
    void deliver(const SentMessage &message);
    // Writes the message; the error for the operator, or none when it was sent.
    QString write(const SentMessage &message);

    PortKeeper *keeper; // tells of an unplug, and opens the same adapter again
    PacedSends *sends;  // the operator's sends and Closes, in order, with the line's pause
};
