#include "testsupport/gui/scripted_shell.h"

namespace Velmora::TestSupport {

ScriptedShell::ScriptedShell()
{
    Extras::setShell(this);
}

ScriptedShell::~ScriptedShell()
{
    Extras::setShell(nullptr);
}

bool ScriptedShell::open(const QString &target, QWidget *owner)
{
    requests.append({target, owner});
    return reachable;
}

} // namespace Velmora::TestSupport
