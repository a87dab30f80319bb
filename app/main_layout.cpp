/*
 * Computes the places of the main window's controls, in twips, from its outer size; a refused size
 * leaves the layout untouched.
 */
#include "app/main_layout.h"

namespace Velmora::App {

MainLayout MainLayout::afterLoad()
{
    MainLayout layout;
    layout.progressBar.top = 4550;
    layout.abortButton.top = 4550;
    return layout;
}

bool relayout(MainLayout &layout, int outerWidth, int outerHeight)
{
    if (outerHeight <= 3150 || outerWidth <= 2780) {
        return false;
    }
    layout.progressBar.top = outerHeight - 1450;
    layout.progressBar.width = outerWidth - 1370;
    // Needs the progress bar's new top, set just above: at a height of 6000 that is 4550, which
    // puts this box at 4550 - 330 - 50 = 4170.
    layout.anchorBox.top = layout.progressBar.top - layout.anchorBox.height - 50;
    layout.anchorBox.width = outerWidth - 350;
    layout.abortButton.top = outerHeight - 1450;
    layout.abortButton.left = layout.progressBar.left + layout.progressBar.width;
    layout.startButton.left = outerWidth - 2100;
    layout.openButton.left = outerWidth - 2580;
    layout.pathBox.width = outerWidth - 2700;
    layout.fileView.width = outerWidth - 350;
    layout.fileView.height = outerHeight - 2600;
    return true;
}

} // namespace Velmora::App
