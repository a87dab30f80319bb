#pragma once

#include <Qt>

class QDialog;
class QWidget;

namespace Velmora::Ui {

// The frame of the program's fixed-size windows: a title bar with the system menu and a close
// box, no minimise or maximise button, and a size the user cannot change.
Qt::WindowFlags fixedWindowFlags(Qt::WindowType type = Qt::Dialog);

// Fixes the size of `window` to the given client size in twips.
void setFixedClientSize(QWidget *window, int widthTwips, int heightTwips);

// Moves the top-level `window` up and to the left as far as needed, and never past the top left
// corner, so that its frame lies on the available part of its screen: for a window that grows
// after the window manager placed it.
void keepOnScreen(QWidget *window);

// Makes `window` a fixed dialog of the given client size in twips, with the program icon, in the
// dialogs' 9 pt gothic face, centred on its screen.
void setUpFixedDialog(QDialog *window, int clientWidthTwips, int clientHeightTwips);

} // namespace Velmora::Ui
