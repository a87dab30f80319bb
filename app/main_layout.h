#pragma once

namespace Velmora::App {

// A control's place in twips, from the top left corner of the window's client area.
struct TwipRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const TwipRect &) const = default;
};

// The places of the main window's controls that follow the window's size.
struct MainLayout {
    TwipRect file{120, 240, 4575, 330};
    TwipRect command1{4680, 240, 375, 330};
    TwipRect command6{5160, 240, 1815, 330};
    TwipRect html{120, 720, 6975, 1935};
    TwipRect textlink{120, 2760, 6975, 330};
    TwipRect progress{120, 3120, 6015, 375};
    TwipRect command4{6120, 3120, 975, 375};

    // The layout as the load step leaves it: the progress bar and the abort button moved down.
    static MainLayout afterLoad();

    bool operator==(const MainLayout &) const = default;
};

// Lays the controls out for a window of the given outer size in twips. Below 3150 high or 2780
// wide (both limits included) nothing moves and false is returned, so no size goes to zero.
bool relayout(MainLayout &layout, int outerWidth, int outerHeight);

} // namespace Velmora::App
