#pragma once

#include "ui/prompter.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <functional>

namespace Velmora::TestSupport {

// Answers the program's questions and file dialogs from scripts instead of showing them, and
// records every text it was asked or told. Installs itself for its lifetime.
class ScriptedPrompter final : public Ui::Prompter {
public:
    ScriptedPrompter();
    ~ScriptedPrompter() override;
    ScriptedPrompter(const ScriptedPrompter &) = delete;
    ScriptedPrompter &operator=(const ScriptedPrompter &) = delete;

    // Queued answers, used in order. A question asked with no answer left counts as No and is
    // recorded in unexpected(); a file dialog with no name left counts as cancelled.
    QQueue<Ui::Answer> answers;
    QQueue<QString> fileNames;

    QStringList questions; // texts of ask()
    QStringList messages;  // texts of tell()
    QStringList dialogTitles;
    QStringList dialogFilters;
    QStringList dialogStartPaths; // where each file dialog would have started
    QStringList unexpected;

    // Runs while a question is open, before its answer is taken: lets a test act "during" a
    // modal box, as a user could not, to check what the program does meanwhile.
    std::function<void(const QString &question)> onAsk;

    Ui::Answer ask(QWidget *parent, const QString &text) override;
    void tell(QWidget *parent, const QString &text) override;
    QString openFileName(QWidget *parent, const QString &title, const QString &filter,
                         const QString &startFolder) override;
    QString saveFileName(QWidget *parent, const QString &title, const QString &filter,
                         const QString &startPath) override;

private:
    QString nextFileName(const QString &title, const QString &filter, const QString &startPath);
};

} // namespace Velmora::TestSupport
