/*
 * Logs each open request with its owner and returns the preset `succeeds`, whatever the target is.
 */
#include "testsupport/gui/scripted_shell.h"

namespace Velmora::TestSupport {

ScriptedShell::ScriptedShell()
{
    Ui::setShell(this);
}

ScriptedShell::~ScriptedShell()
{
    Ui::setShell(nullptr);
}

bool ScriptedShell::open(const QString &target, QWidget *owner)
{
    requests.append({target, owner});
    return succeeds;
}

} // namespace Velmora::TestSupport
