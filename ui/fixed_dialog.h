#pragma once

class QDialog;

namespace Velmora::Ui {

// Makes `window` a fixed dialog of the given client size in twips: no minimise or maximise box,
// the program icon, the windows' 9 pt gothic face, centred on its screen.
void setUpFixedDialog(QDialog *window, int clientWidthTwips, int clientHeightTwips);

} // namespace Velmora::Ui
