#include "app/main_layout.h"

namespace Velmora::App {

MainLayout MainLayout::afterLoad()
{
    MainLayout layout;
    layout.progress.top = 4550;
    layout.command4.top = 4550;
    return layout;
}

bool relayout(MainLayout &layout, int outerWidth, int outerHeight)
{
    if (outerHeight <= 3150 || outerWidth <= 2780) {
        return false;
    }
    layout.progress.top = outerHeight - 1450;
    layout.progress.width = outerWidth - 1370;
    layout.textlink.top = layout.progress.top - layout.textlink.height - 50;
    layout.textlink.width = outerWidth - 350;
    layout.command4.top = outerHeight - 1450;
    layout.command4.left = layout.progress.left + layout.progress.width;
    layout.command6.left = outerWidth - 2100;
    layout.command1.left = outerWidth - 2580;
    layout.file.width = outerWidth - 2700;
    layout.html.width = outerWidth - 350;
    layout.html.height = outerHeight - 2600;
    return true;
}

} // namespace Velmora::App
