#include "ui/prompter.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Ui {
namespace {

QString programTitle()
{
    return u"Velmora"_s;
}

// The buttons carry their Japanese texts themselves, so no English button is shown even where
// Qt's translations are missing.
void setJapaneseButtonTexts(QMessageBox &box)
{
    const struct {
        QMessageBox::StandardButton button;
        QString text;
    } texts[] = {
        {QMessageBox::Yes, u"はい"_s},
        {QMessageBox::No, u"いいえ"_s},
        {QMessageBox::Ok, u"OK"_s},
        {QMessageBox::Cancel, u"キャンセル"_s},
    };
    for (const auto &[button, text] : texts) {
        if (QAbstractButton *shown = box.button(button)) {
            shown->setText(text);
        }
    }
}

// The message boxes use plain text: what they show may come from a file, a tag or a path.
QMessageBox::StandardButton runBox(QWidget *parent, const QString &text,
                                   QMessageBox::StandardButtons buttons)
{
    QPointer<QMessageBox> box =
        new QMessageBox(QMessageBox::NoIcon, programTitle(), text, buttons, parent);
    box->setObjectName(u"MessageBox"_s);
    box->setTextFormat(Qt::PlainText);
    setJapaneseButtonTexts(*box);
    const int result = box->exec();
    // The box waits in an event loop of its own; its parent may have taken it along meanwhile.
    delete box;
    return static_cast<QMessageBox::StandardButton>(result);
}

QString runFileDialog(QWidget *parent, QFileDialog::AcceptMode mode, const QString &title,
                      const QString &filter, const QString &startPath)
{
    QPointer<QFileDialog> dialog = new QFileDialog(parent, title, startPath, filter);
    dialog->setObjectName(u"Dialog1"_s);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
    // The label of the filter already names its patterns.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    // An existing target is replaced without a question, as the save is meant to.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, mode == QFileDialog::AcceptSave);
    QString chosen;
    if (dialog->exec() == QDialog::Accepted && dialog) {
        chosen = dialog->selectedFiles().value(0);
    }
    delete dialog;
    return chosen;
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

    QString openFileName(QWidget *parent, const QString &title, const QString &filter,
                         const QString &startFolder) override
    {
        return runFileDialog(parent, QFileDialog::AcceptOpen, title, filter, startFolder);
    }

    QString saveFileName(QWidget *parent, const QString &title, const QString &filter,
                         const QString &startPath) override
    {
        return runFileDialog(parent, QFileDialog::AcceptSave, title, filter, startPath);
    }
};

Prompter *installed = nullptr;

} // namespace

QString folderOf(const QString &path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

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
