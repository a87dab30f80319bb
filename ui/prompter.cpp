#include "ui/prompter.h"

#include <QFileDialog>
#include <QMessageBox>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Ui {
namespace {

QString programTitle()
{
    return u"Velmora"_s;
}

// The message boxes use plain text: what they show may come from a file, a tag or a path.
QMessageBox::StandardButton runBox(QWidget *parent, const QString &text,
                                   QMessageBox::StandardButtons buttons)
{
    QMessageBox box(QMessageBox::NoIcon, programTitle(), text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

class QtPrompter final : public Prompter {
public:
    Answer ask(QWidget *parent, const QString &text) override
    {
        return runBox(parent, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes
                   ? Answer::Yes
                   : Answer::No;
    }

    void tell(QWidget *parent, const QString &text) override
    {
        runBox(parent, text, QMessageBox::Ok);
    }

    QString openFileName(QWidget *parent, const QString &title, const QString &filter) override
    {
        return QFileDialog::getOpenFileName(parent, title, QString(), filter);
    }

    QString saveFileName(QWidget *parent, const QString &title, const QString &filter,
                         const QString &initialPath) override
    {
        // An existing target is replaced without a question, as the save is meant to.
        return QFileDialog::getSaveFileName(parent, title, initialPath, filter, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    }
};

Prompter *installed = nullptr;

} // namespace

Prompter &prompter()
{
    static QtPrompter real;
    return installed ? *installed : real;
}

void setPrompter(Prompter *replacement)
{
    installed = replacement;
}

} // namespace Velmora::Ui
