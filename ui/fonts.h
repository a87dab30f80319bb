#pragma once

#include <QFont>

namespace Velmora::Ui {

// The windows ask for the classic Japanese fonts by name first and fall back to the CJK fonts
// a Linux desktop has, so Japanese text renders wherever the program runs.
QFont gothicFont(double points); // "ＭＳ Ｐゴシック"
QFont minchoFont(double points); // "ＭＳ 明朝"

// The 9-point gothic that the dialogs' texts and layouts are designed in. It is also the face of
// everything that has no designed font: status bars, message boxes, file dialogs, menus, which
// would otherwise take the system's default face, on a Japanese system often a fixed-pitch one.
QFont dialogFont();
// The 11.25-point gothic of the text boxes.
QFont textBoxFont();

} // namespace Velmora::Ui
