#pragma once

#include "SerialPortList.h"

#include <QComboBox>

#include <functional>
#include <string>
#include <vector>

// The port box: an editable list of the system's ports that reads the list again each time it
// drops down, so that an adapter plugged in after start-up is there to pick. The text in the
// box is the operator's and is never changed by a new list. Each entry's tooltip, and the box's
// for the port it names, says what the port is, and so does the box's accessible description,
// which a screen reader reads. The drop-down is as wide as its longest entry and a scroll bar,
// so that no name is cut; the box keeps its place and size.
class PortBox : public QComboBox
{
    Q_OBJECT

public:
    // The port list text (a comma list), or why it cannot be read.
    using Lister = std::function<PortListText()>;
    // A description for each name, in order; empty where nothing is known.
    using Describer = std::function<std::vector<std::string>(const std::vector<std::string> &)>;

    PortBox(Lister list, Describer describe, QWidget *parent = nullptr);

    // Reads the list again and shows it under the unchanged text. When reading fails, the old
    // list stays and listFailed() is emitted, only for the first of several failures in a row.
    // Returns the entry to preselect, empty when there is none or reading failed.
    QString refresh();

    // Shows `name` in the box, from its start.
    void preselect(const QString &name);

    void showPopup() override;

    // A word on the open port's state ("Opened again by itself: …"), put before the port's
    // description in the tooltip and before the box's accessible description; empty for none.
    void setNote(const QString &note);

Q_SIGNALS:
    void listFailed(const QString &reason);

private:
    void showDescriptionOf(const QString &text);
    void fitDropDownToEntries();

    Lister m_list;
    Describer m_describe;
    bool m_failing = false;
    QString m_note;
};
