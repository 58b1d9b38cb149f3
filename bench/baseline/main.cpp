// The floor for the benchmarks: a bare Qt Widgets window with the tester's controls at the
// same places, whose only code is one button that writes the U2 message with write(2).
//
//   rs232-baseline PORT
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

// Draws all the controls before the event loop starts, and opens the port once, from the command
// line, so the port box and the Open and Close buttons have no effect on it. The click handler
// needs only that descriptor and reads no edit.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // O_NOCTTY keeps a tty from becoming the controlling terminal. Without PORT the window still
    // appears, for startup measurements.
    const int fd = argc > 1 ? ::open(argv[1], O_WRONLY | O_NOCTTY) : -1;

    QWidget window;
    window.setWindowTitle(QStringLiteral("RS232 baseline"));
    window.resize(353, 390);
    (new QPushButton(QStringLiteral("Open"), &window))->setGeometry(279, 43, 65, 25);
    auto *port = new QComboBox(&window);
    port->setEditable(true);
    port->setGeometry(279, 16, 65, 21);
    (new QPushButton(QStringLiteral("Close"), &window))->setGeometry(279, 74, 65, 25);
    const char *groups[] = {"Napięcie", "Prąd", "Temperatura", "Wilgotność"};
    const char *captions[] = {"U", "I", "T", "H"};
    for (int g = 0; g < 4; ++g) {
        auto *group = new QGroupBox(QString::fromUtf8(groups[g]), &window);
        group->setGeometry(8, 8 + 95 * g, 265, 89);
        for (int c = 0; c < 4; ++c) {
            auto *edit = new QLineEdit(group);
            // Relative to the group: for U2, c = 1 gives x = 71, so 79 in the window and a centre
            // near 107, where bench/driver/driver.c clicks.
            edit->setGeometry(8 + 63 * c, 24, 57, 21);
            edit->setMaxLength(8);
            auto *button =
                new QPushButton(QStringLiteral("%1%2").arg(captions[g]).arg(c + 1), group);
            button->setGeometry(8 + 63 * c, 51, 57, 25);
            if (g == 0 && c == 1) {
                // The literal is split because \x would take the digits of 12.5 into its escape; 5
                // leaves out the terminating null.
                QObject::connect(button, &QPushButton::clicked, [fd] {
                    [[maybe_unused]] const auto n = ::write(fd,
                                                            "\x01"
                                                            "12.5",
                                                            5);
                });
            }
        }
    }
    (new QPushButton(QStringLiteral("Send all"), &window))->setGeometry(280, 121, 65, 27);
    (new QPushButton(QStringLiteral("Clear all"), &window))->setGeometry(279, 154, 65, 25);
    window.show();
    return app.exec();
}
