/*
 * Makes a plain label behave like a button that looks like a link. A left press sets a flag, and
 * the release that finds it set emits clicked() if the pointer is still on the label; Enter and
 * Space emit the same signal directly. Other buttons and keys go on to QLabel.
 */
#include "ui/link_label.h"

#include "resources/pictures.h"
#include "ui/fonts.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace Velmora::Ui {

LinkLabel::LinkLabel(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    QFont font = dialogFont();
    font.setUnderline(true);
    setFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Qt::blue);
    setPalette(colours);
    setCursor(Resources::pointingHandCursor());
    // Reachable with Tab, so the link works without a mouse.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(text);
}

void LinkLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        // Cleared before the position is tested, so a release outside also ends the press.
        m_pressed = false;
        event->accept();
        // Like a button: letting go outside the label takes the click back.
        if (rect().contains(event->position().toPoint())) {
            Q_EMIT clicked();
        }
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // A key held down sends repeated presses: the first one emits, the repeats are accepted
        // without effect.
        if (!event->isAutoRepeat()) {
            Q_EMIT clicked();
        }
        event->accept();
        return;
    default:
        QLabel::keyPressEvent(event);
    }
}

void LinkLabel::paintEvent(QPaintEvent *event)
{
    // The label paints first, so the focus frame lies on top of its text.
    QLabel::paintEvent(event);
    if (hasFocus()) {
        QStylePainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
    }
}

} // namespace Velmora::Ui
