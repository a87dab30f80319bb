#pragma once

#include <QLabel>

namespace Velmora::Ui {

// A label that acts as a link: blue, underlined, in the windows' 9 pt face, with the pointing
// hand over it. A left click, or Enter or Space while it has the keyboard focus, emits
// clicked(). Its text is always shown as plain text.
class LinkLabel final : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinkLabel)

public:
    explicit LinkLabel(const QString &text, QWidget *parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_pressed = false;
};

} // namespace Velmora::Ui
