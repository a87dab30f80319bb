#include "app/status_panel.h"

#include <QResizeEvent>

namespace Velmora::App {

StatusPanel::StatusPanel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void StatusPanel::setMessage(const QString &message)
{
    m_message = message;
    setToolTip(message);
    setAccessibleName(message);
    showFitting();
}

QSize StatusPanel::minimumSizeHint() const
{
    // The panel may be narrower than its message: the message is cut to fit.
    return {0, QLabel::minimumSizeHint().height()};
}

void StatusPanel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    showFitting();
}

void StatusPanel::showFitting()
{
    // The label's own frame, margin and indent come on top of the text; narrow until it fits.
    for (int room = contentsRect().width(); room >= 0; room -= 4) {
        setText(fontMetrics().elidedText(m_message, Qt::ElideRight, room));
        if (sizeHint().width() <= width()) {
            break;
        }
    }
}

} // namespace Velmora::App
