/*
 * Fills the shared program state before creating the window, whose constructor already reads the
 * tips switch and the sounds. The window deletes itself when closed.
 */
#include "app/startup.h"

#include "app/main_window.h"
#include "extras/tips_window.h"
#include "settings/program_state.h"

namespace Velmora::App {

MainWindow *startUp()
{
    Settings::ProgramState &state = Settings::programState();
    Settings::loadProgramState(state);

    auto *mainWindow = new MainWindow;
    mainWindow->setAttribute(Qt::WA_DeleteOnClose);
    mainWindow->show();
    if (state.showTips == 1) {
        Extras::TipsWindow::showModal(mainWindow);
    }
    return mainWindow;
}

} // namespace Velmora::App
