#pragma once

#include "ui/twips.h"

namespace Velmora::App {

// The places of the main window's controls that follow the window's size.
struct MainLayout {
    Ui::TwipRect pathBox{120, 240, 4575, 330};      // file
    Ui::TwipRect openButton{4680, 240, 375, 330};   // Command1
    Ui::TwipRect startButton{5160, 240, 1815, 330}; // Command6
    Ui::TwipRect fileView{120, 720, 6975, 1935};    // html
    Ui::TwipRect anchorBox{120, 2760, 6975, 330};   // textlink
    Ui::TwipRect progressBar{120, 3120, 6015, 375}; // Progress
    Ui::TwipRect abortButton{6120, 3120, 975, 375}; // Command4

    // The layout as the load step leaves it: the progress bar and the abort button moved down.
    static MainLayout afterLoad();

    bool operator==(const MainLayout &) const = default;
};

// Lays the controls out for a window of the given outer size in twips. Below 3150 high or 2780
// wide (both limits included) nothing moves and false is returned, so no size goes to zero.
bool relayout(MainLayout &layout, int outerWidth, int outerHeight);

} // namespace Velmora::App
