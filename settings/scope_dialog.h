#pragma once

#include <QDialog>

class QCheckBox;

namespace Velmora::Settings {

// The window `Form5`, "調べる対象": what a check examines besides the designed http:// links,
// each a check box: https links, the HTTP status, local files. OK stores the three choices and
// closes the window; Cancel and the close box close it and change nothing. Modeless; discarded
// when it closes.
class ScopeDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScopeDialog)

public:
    explicit ScopeDialog(QWidget *parent = nullptr);
    ~ScopeDialog() override;

    // Creates and shows the window on first use; while it is open, only brings it to the front.
    static ScopeDialog *open(QWidget *parent);
    using QDialog::open;
    // The open window, or nullptr.
    static ScopeDialog *instance();

private:
    void buildControls();
    void confirm();

    QCheckBox *m_httpsLinksBox = nullptr; // Check1
    QCheckBox *m_httpStatusBox = nullptr; // Check2
    QCheckBox *m_localFilesBox = nullptr; // Check3
};

} // namespace Velmora::Settings
