#include "DropDown.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QScrollBar>
#include <QTest>

QString firstCutEntry(const QComboBox *box)
{
    const QAbstractItemView *view = box->view();
    for (int i = 0; i < box->count(); ++i) {
        const int needs = view->sizeHintForIndex(view->model()->index(i, 0)).width();
        if (view->viewport()->width() < needs)
            return QStringLiteral("%1 needs %2, has %3")
                .arg(box->itemText(i))
                .arg(needs)
                .arg(view->viewport()->width());
    }
    return {};
}

QString wholeNamesFault(QComboBox *box, const QRect &geometry)
{
    box->showPopup();
    const QAbstractItemView *view = box->view();
    if (!QTest::qWaitFor([view] { return view->isVisible(); }))
        return QStringLiteral("the drop-down did not show");
    QString fault = view->verticalScrollBar()->isVisible() ? firstCutEntry(box)
                                                           : QStringLiteral("no scroll bar");
    box->hidePopup();
    if (fault.isEmpty() && box->geometry() != geometry)
        fault = QStringLiteral("the box moved or changed its size");
    return fault;
}
