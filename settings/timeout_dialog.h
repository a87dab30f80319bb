#pragma once

#include <QDialog>
#include <QPointer>

class QLineEdit;
class QSpinBox;

namespace Velmora::Engine {
class WebFetch;
}

namespace Velmora::Settings {

// The timeout settings window `Form2`: shows the fetch component's time-out and applies a new one
// on OK, which leaves the window open. Below it, the number of links fetched at the same time,
// applied and stored by the same OK. Modeless; discarded when it closes.
class TimeoutDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimeoutDialog)

public:
    explicit TimeoutDialog(Engine::WebFetch &inet, QWidget *parent = nullptr);
    ~TimeoutDialog() override;

    // Creates and shows the window on first use; while it is open, only brings it to the front.
    static TimeoutDialog *open(Engine::WebFetch &inet, QWidget *parent);
    using QDialog::open;
    // The open window, or nullptr.
    static TimeoutDialog *instance();

Q_SIGNALS:
    // "ヘルプ" was pressed. The window itself does nothing more; connect it with
    // Qt::UniqueConnection, since open() returns the same window while it is open.
    void helpRequested();

private:
    void buildControls();
    void confirm();

    QPointer<Engine::WebFetch> m_webFetch;    // the main window's Inet
    QLineEdit *m_timeoutBox = nullptr;        // Text1
    QSpinBox *m_parallelFetchesBox = nullptr; // Text2
};

} // namespace Velmora::Settings
