#pragma once

namespace Velmora::App {

class MainWindow;

// The start-up routine: loads the tips switch and the sound paths from the settings store, then
// shows the main window, and over it the tips window when the switch is 1. Returns the main
// window, which the program's event loop then keeps alive.
MainWindow *startUp();

} // namespace Velmora::App
