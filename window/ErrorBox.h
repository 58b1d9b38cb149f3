#pragma once

class QString;
class QWidget;

// Shows `message` in the standard error box, captioned with the program's title, and waits
// for the operator to close it. Every failure the operator must know about goes through here.
void showErrorBox(QWidget *parent, const QString &message);
