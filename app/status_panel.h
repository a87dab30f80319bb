#pragma once

#include <QLabel>

namespace Velmora::App {

// A status bar panel for messages longer than the panel: it shows as much as fits with an
// ellipsis, and gives the whole message as its tooltip and to screen readers.
class StatusPanel final : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusPanel)

public:
    explicit StatusPanel(QWidget *parent = nullptr);

    void setMessage(const QString &message);
    QString message() const { return m_message; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showFitting();

    QString m_message;
};

} // namespace Velmora::App
