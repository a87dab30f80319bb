/*
 * Keeps the stored start-up setting and the running program's showTips in step for both menu
 * actions.
 */
#include "extras/tips_menu.h"

#include "extras/tips_window.h"
#include "settings/program_state.h"
#include "settings/settings_store.h"

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Extras {
namespace {

void storeStartupChoice(bool show)
{
    Settings::writeSetting(Settings::OptionsSection, Settings::ShowTipsKey, show ? u"1"_s : u"0"_s);
    Settings::programState().showTips = show ? 1 : 0;
}

} // namespace

void showTipsNow(QWidget *mainWindow)
{
    // Has to come first, because showModal returns only after the window is closed.
    storeStartupChoice(true);
    TipsWindow::showModal(mainWindow);
}

void applyStartupTipsChoice(bool checked)
{
    storeStartupChoice(checked);
}

} // namespace Velmora::Extras
