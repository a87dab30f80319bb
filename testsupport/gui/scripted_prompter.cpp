/*
 * Serves questions and file dialogs from the front of the test's queues, logging each call before
 * it takes an answer, so the logs also show calls that found a queue empty.
 */
#include "testsupport/gui/scripted_prompter.h"

namespace Velmora::TestSupport {

ScriptedPrompter::ScriptedPrompter()
{
    Ui::setPrompter(this);
}

ScriptedPrompter::~ScriptedPrompter()
{
    Ui::setPrompter(nullptr);
}

Ui::Answer ScriptedPrompter::ask(QWidget *, const QString &text)
{
    questions.append(text);
    // The text is already in `questions` here, and the queue is looked at afterwards, so the
    // callback can still supply this question's answer.
    if (onAsk) {
        onAsk(text);
    }
    if (answers.isEmpty()) {
        unexpected.append(text);
        return Ui::Answer::No;
    }
    return answers.dequeue();
}

void ScriptedPrompter::tell(QWidget *, const QString &text)
{
    messages.append(text);
}

QString ScriptedPrompter::openFileName(QWidget *, const QString &title, const QString &filter,
                                       const QString &startFolder)
{
    return nextFileName(title, filter, startFolder);
}

QString ScriptedPrompter::saveFileName(QWidget *, const QString &title, const QString &filter,
                                       const QString &startPath)
{
    return nextFileName(title, filter, startPath);
}

QString ScriptedPrompter::nextFileName(const QString &title, const QString &filter,
                                       const QString &startPath)
{
    // The three lists grow together, so one index describes one dialog.
    dialogTitles.append(title);
    dialogFilters.append(filter);
    dialogStartPaths.append(startPath);
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

} // namespace Velmora::TestSupport
