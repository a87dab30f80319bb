#pragma once

#include "ui/twips.h"

namespace Velmora::App {

// The places of the main window's controls that follow the window's size.
struct MainLayout {
    Ui::TwipRect file{120, 240, 4575, 330};
    Ui::TwipRect command1{4680, 240, 375, 330};
    Ui::TwipRect command6{5160, 240, 1815, 330};
    Ui::TwipRect html{120, 720, 6975, 1935};
    Ui::TwipRect textlink{120, 2760, 6975, 330};
    Ui::TwipRect progress{120, 3120, 6015, 375};
    Ui::TwipRect command4{6120, 3120, 975, 375};

    // The layout as the load step leaves it: the progress bar and the abort button moved down.
    static MainLayout afterLoad();

    bool operator==(const MainLayout &) const = default;
};

// Lays the controls out for a window of the given outer size in twips. Below 3150 high or 2780
// wide (both limits included) nothing moves and false is returned, so no size goes to zero.
bool relayout(MainLayout &layout, int outerWidth, int outerHeight);

} // namespace Velmora::App
