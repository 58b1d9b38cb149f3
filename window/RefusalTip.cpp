/*
 * Shows one reusable label per window: of() finds or creates it, and showText() fills, places and
 * raises it, then starts a timer and an application-wide event filter. Whichever of the two fires
 * first hides it. A later text replaces the one showing and restarts the timer.
 */
#include "RefusalTip.h"

#include <QApplication>
#include <QStyleOption>
#include <QStylePainter>
#include <QToolTip>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

RefusalTip *RefusalTip::of(QWidget *control)
{
    QWidget *window = control->window();
    auto *tip = window->findChild<RefusalTip *>(QString(), Qt::FindDirectChildrenOnly);
    return tip ? tip : new RefusalTip(window);
}

RefusalTip::RefusalTip(QWidget *window)
    : QLabel(window)
{
    setObjectName(QStringLiteral("refusal"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setPalette(QToolTip::palette());
    setFont(QToolTip::font());
    setTextFormat(Qt::PlainText);
    setMargin(1 + style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, this));
    hide();
    m_hide.setSingleShot(true);
    connect(&m_hide, &QTimer::timeout, this, &QWidget::hide);
}

void RefusalTip::showText(QWidget *control, const QString &text)
{
    setText(text);
    place(control);
    show();
    raise();
    // Qt keeps one registration per filter object, so showing again while it is installed does not
    // stack filters.
    qApp->installEventFilter(this);
    // As long as a tooltip of this length stays.
    m_hide.start(std::max<std::chrono::milliseconds>(10s, 40ms * text.size()));
}

void RefusalTip::place(QWidget *control)
{
    const QWidget *window = parentWidget();
    const int room = window->width() - 2;
    // An earlier long note may have left wrapping on, and the hint must be the one-line width.
    setWordWrap(false);
    QSize size = sizeHint();
    if (size.width() > room) {
        setWordWrap(true);
        size = QSize(room, heightForWidth(room));
    }
    resize(size);
    const QPoint below = control->mapTo(window, QPoint(0, control->height()));
    // In a window 353 wide, room is 351: a note 200 wide under a control at x = 279 moves left to
    // 152 and leaves one pixel free at the right. The inner max keeps the upper bound from falling
    // below 1, as std::clamp requires.
    move(std::clamp(below.x(), 1, std::max(1, room + 1 - size.width())), below.y());
}

bool RefusalTip::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::WindowDeactivate:
        hide();
        qApp->removeEventFilter(this);
        break;
    default:
        break;
    }
    // The base class returns false, so the event that hid the note still reaches its receiver.
    return QLabel::eventFilter(watched, event);
}

void RefusalTip::paintEvent(QPaintEvent *event)
{
    QStylePainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    painter.drawPrimitive(QStyle::PE_PanelTipLabel, frame);
    // Ended first because QLabel opens its own painter on the same widget.
    painter.end();
    QLabel::paintEvent(event);
}
