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

QString ScriptedPrompter::openFileName(QWidget *, const QString &title, const QString &filter)
{
    return nextFileName(title, filter);
}

QString ScriptedPrompter::saveFileName(QWidget *, const QString &title, const QString &filter,
                                       const QString &)
{
    return nextFileName(title, filter);
}

QString ScriptedPrompter::nextFileName(const QString &title, const QString &filter)
{
    dialogTitles.append(title);
    dialogFilters.append(filter);
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

} // namespace Velmora::TestSupport
