#pragma once

#include <QFont>

namespace Velmora::Ui {

// The windows ask for the classic Japanese fonts by name first and fall back to the CJK fonts
// a Linux desktop has, so Japanese text renders wherever the program runs.
QFont gothicFont(double points); // "ＭＳ Ｐゴシック"
QFont minchoFont(double points); // "ＭＳ 明朝"

} // namespace Velmora::Ui
