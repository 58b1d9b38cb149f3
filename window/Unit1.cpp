#include "Unit1.h"

#include "AccessibleTexts.h"
#include "AppTitle.h"
#include "EnterPresses.h"
#include "ErrorBox.h"
#include "Layout.h"
#include "MakeControls.h"
#include "Messages.h"
#include "SerialPortList.h"
#include "SystemPorts.h"
#include "TBlockSerial.h"
#include "ValueValidator.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

using namespace layout;

namespace {

// The one link to the device: held from a successful Open until Close.
std::unique_ptr<TBlockSerial> Serial;
// The window whose Open made it, which alone lets it go when it closes.
const TForm1 *SerialOpener = nullptr;

void releaseSerial()
{
    Serial.reset();
    SerialOpener = nullptr;
}

// The Polish names of the four quantities, one group box each.
const std::array<QString, 4> groupCaptions{
    QStringLiteral("Napięcie"),
    QStringLiteral("Prąd"),
    QStringLiteral("Temperatura"),
    QStringLiteral("Wilgotność"),
};

} // namespace

TForm1::TForm1(PortLister listPorts, PortDescriber describePorts, AdapterIdentifier identify,
               QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(applicationTitle());
    resize(clientSize);

    QPalette buttonFace = palette();
    buttonFace.setColor(QPalette::Window, buttonFace.color(QPalette::Button));
    setPalette(buttonFace);
    setAutoFillBackground(true);

    // Tahoma where it is installed, otherwise the closest sans-serif face; 11 pixels is
    // 8 points at the 96 dpi the layout is drawn for.
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setStyleHint(QFont::SansSerif);
    tahoma.setPixelSize(11);
    setFont(tahoma);

    OpenRS = makeButton(this, QStringLiteral("OpenRS"), QStringLiteral("Open"), openRect,
                        openButtonText());

    port = new PortBox(
        listPorts ? std::move(listPorts) : PortLister(ListSerialPorts),
        describePorts ? std::move(describePorts) : PortDescriber(systemPortDescriptions), this);
    port->setObjectName(QStringLiteral("port"));
    port->setGeometry(portRect);
    describe(port, portBoxText());
    connect(port, &PortBox::listFailed, this,
            [this](const QString &reason) { showErrorBox(this, reason); });
    keeper = new PortKeeper(
        std::move(identify), [this](const QString &name) { return openLink(name); }, this);
    connect(keeper, &PortKeeper::gone, this, &TForm1::portGone);
    connect(keeper, &PortKeeper::noted, port, &PortBox::setNote);
    connect(port, &QComboBox::currentTextChanged, keeper, &PortKeeper::nameShown);
    sends = new PacedSends(MessagePacer::Clock::now, this);

    CloseRS = makeButton(this, QStringLiteral("CloseRS"), QStringLiteral("Close"), closeRect,
                         closeButtonText());
    buildChannelGroups();
    Button17 = makeButton(this, QStringLiteral("Button17"), QString::fromLatin1(sendAllName),
                          sendAllRect, sendAllButtonText());
    Button18 = makeButton(this, QStringLiteral("Button18"), QString::fromLatin1(clearAllName),
                          clearAllRect, clearAllButtonText());

    connect(OpenRS, &QPushButton::clicked, this, &TForm1::OpenRSClick);
    connect(CloseRS, &QPushButton::clicked, this, &TForm1::CloseRSClick);
    connect(Button17, &QPushButton::clicked, this, &TForm1::Button17Click);
    connect(Button18, &QPushButton::clicked, this, &TForm1::Button18Click);

    setTabOrder();
    showLinkHeld(false);
    FormCreate();
}

TForm1::~TForm1()
{
    // The last clicks go out before the link goes, as they would have with the window open.
    sends->finish();
    if (SerialOpener == this)
        releaseSerial();
}

void TForm1::buildChannelGroups()
{
    for (std::size_t g = 0; g < GroupBox.size(); ++g) {
        auto *group = new QGroupBox(groupCaptions[g], this);
        group->setObjectName(QStringLiteral("GroupBox%1").arg(g + 1));
        group->setGeometry(
            QRect(QPoint(groupLeft, groupTop + groupPitch * static_cast<int>(g)), groupSize));
        GroupBox[g] = group;
    }
    for (const Channel &channel : channels) {
        const int index = channel.number - 1;
        QGroupBox *group = GroupBox[static_cast<std::size_t>(index / channelsPerGroup)];
        const int left = columnLeft + columnPitch * (index % channelsPerGroup);
        const QString name = QString::fromLatin1(channel.name);

        auto *value = new QLineEdit(group);
        value->setObjectName(QStringLiteral("Edit%1").arg(channel.number));
        value->setGeometry(QRect(QPoint(left, valueTop), valueSize));
        value->setMaxLength(maxValueBytes);
        ValueValidator::install(value);
        describe(value, valueBoxText(name));
        Edit[static_cast<std::size_t>(index)] = value;

        auto *button = makeButton(group, QStringLiteral("Button%1").arg(channel.number), name,
                                  QRect(QPoint(left, buttonTop), buttonSize), sendButtonText(name));
        pressOnEnter(value, button);
        connect(button, &QPushButton::clicked, this,
                [this, number = channel.number] { ButtonClick(number); });
        Button[static_cast<std::size_t>(index)] = button;
    }
}

void TForm1::setTabOrder()
{
    QList<QWidget *> order{OpenRS, port, CloseRS};
    for (int g = 0; g < static_cast<int>(GroupBox.size()); ++g) {
        for (int c = 0; c < channelsPerGroup; ++c)
            order << Edit[static_cast<std::size_t>(g * channelsPerGroup + c)];
        for (int c = 0; c < channelsPerGroup; ++c)
            order << Button[static_cast<std::size_t>(g * channelsPerGroup + c)];
    }
    order << Button17 << Button18;
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TForm1::showLinkHeld(bool held)
{
    OpenRS->setEnabled(!held);
    CloseRS->setEnabled(held);
    // What the box shows is where sends go: no other name while a port is open.
    port->setEnabled(!held);
}

void TForm1::FormCreate()
{
    port->preselect(port->refresh());
}

void TForm1::OpenRSClick()
{
    const QString name = port->currentText();
    if (const LinkOpening opening = openLink(name); opening.ok())
        keeper->follow(name, opening.made);
    else
        showErrorBox(this, opening.error);
}

LinkOpening TForm1::openLink(const QString &name)
{
    auto link = std::make_unique<TBlockSerial>();
    if (!link->open(name) || !link->configure())
        return LinkOpening::failure(link->lastError());
    Serial = std::move(link);
    SerialOpener = this;
    showLinkHeld(true);
    return {Serial->device(), {}};
}

void TForm1::CloseRSClick()
{
    // After the sends clicked before it, and after the last one's pause: closing puts the
    // line's old settings back, which would garble bytes still in the UART's FIFO.
    sends->run({[this] {
        closeLink();
    }});
}

void TForm1::closeLink()
{
    releaseSerial();
    keeper->stop();
    showLinkHeld(false);
}

void TForm1::portGone(const QString &message)
{
    releaseSerial();
    showLinkHeld(false);
    // Messages still waiting for their pause never go out; the journal says so, and the box
    // about the device is the only one.
    sends->dropWaiting(message);
    showErrorBox(this, message);
}

void TForm1::ButtonClick(int channelNumber)
{
    send(channelSend(channelNumber, Edit[static_cast<std::size_t>(channelNumber - 1)]->text()));
}

void TForm1::Button17Click()
{
    QStringList values;
    for (const QLineEdit *value : Edit)
        values << value->text();
    send(allChannelsSend(values));
}

void TForm1::Button18Click()
{
    send(clearAllSend());
}

void TForm1::send(const SentMessage &message)
{
    sends->run({[this, message] { deliver(message); },
                [this, message](const QString &why) {
                    Q_EMIT messageAttempted(message, why);
                }});
}

void TForm1::deliver(const SentMessage &message)
{
    const QString error = write(message);
    // Before the error box, which waits for the operator: the journal has the row at once.
    Q_EMIT messageAttempted(message, error);
    if (error.isEmpty())
        return;
    // A device that went away is told once, as gone, however the link noticed it.
    if (Serial && message.built.ok() && Serial->error().code == LinkError::Code::Gone)
        keeper->deviceWentAway();
    else
        showErrorBox(this, error);
}

QString TForm1::write(const SentMessage &message)
{
    if (!Serial)
        return linkErrorText(LinkError::of(LinkError::Code::NoPortOpen));
    if (!message.built.ok())
        return message.built.error();
    Q_EMIT writeBeginning();
    const bool sent = Serial->writeBytes(message.built.bytes);
    sends->written();
    return sent ? QString() : Serial->lastError();
}
