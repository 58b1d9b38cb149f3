/*
 * Runs a modal QMessageBox, so events are still handled while the caller waits.
 */
#include "ErrorBox.h"

#include "AppTitle.h"

#include <QMessageBox>

void showErrorBox(QWidget *parent, const QString &message)
{
    QMessageBox::critical(parent, applicationTitle(), message);
}
