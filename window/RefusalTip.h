#pragma once

#include <QLabel>
#include <QTimer>

// A note at a control, drawn as a tooltip, that takes no click away from any control: it lies
// on the control's window, and the pointer's clicks go through it to what is beneath. It goes
// at the next key press or click anywhere in the program, or after a while, as a tooltip does.
// Qt's own tooltip is a window of its own, which takes the click that closes it, so a tooltip
// over a button would cost the operator that button's click.
class RefusalTip : public QLabel
{
    Q_OBJECT

public:
    // The note of the window that `control` is on, made at its first use; one for the window
    // is enough, since the next key press or click takes it away.
    static RefusalTip *of(QWidget *control);

    // Shows `text` just below the control's lower left corner, moved left and wrapped as far
    // as it takes to stay within the window.
    void showText(QWidget *control, const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    explicit RefusalTip(QWidget *window);
    void place(QWidget *control);

    QTimer m_hide;
};
