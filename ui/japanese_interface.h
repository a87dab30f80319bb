#pragma once

namespace Velmora::Ui {

// Makes what Qt itself shows Japanese, whatever the locale, since every window of the program
// is: the buttons of message boxes, the file dialogs, the context menus of text boxes. It loads
// Qt's own Japanese translations and gives every widget without a designed font the proportional
// gothic of the dialogs, whose metrics the designed layouts fit. Call once the application object
// exists and before any window is made; calling it again changes nothing. False when Qt's
// translations could not be found; the message boxes then still carry Japanese buttons of their
// own.
bool setUpJapaneseInterface();

} // namespace Velmora::Ui
