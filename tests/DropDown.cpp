#include "DropDown.h"

#include <QAbstractItemView>
#include <QComboBox>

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
