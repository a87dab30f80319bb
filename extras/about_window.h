#pragma once

#include <QDialog>

class QLabel;

namespace Velmora::Extras {

// The about window "form4": product name, version, release date, icon, author credit, and links
// to the download page and to the support mail address. Built anew at each opening.
class AboutWindow final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutWindow)

public:
    explicit AboutWindow(QWidget *parent = nullptr);

    // Opens the window modally over `parent` and returns once it has closed.
    static void showModal(QWidget *parent);

private:
    void buildControls();
    void buildRule();

    QLabel *m_version = nullptr; // lblv
};

} // namespace Velmora::Extras
