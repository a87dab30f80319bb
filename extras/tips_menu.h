#pragma once

class QWidget;

namespace Velmora::Extras {

// "ワンポイント" (F2): stores "1" under "Show Tips at Startup", sets the program-wide ShowTips to
// 1 and opens the tips window modally over `mainWindow`. The check mark of the start-up menu
// item is left as it is.
void showTipsNow(QWidget *mainWindow);

// "起動時にワンポイントを表示する" (F11), a checkable action that has already toggled its check
// mark: `checked` is its new state. ShowTips and the stored setting follow it as 1 and "1", or
// 0 and "0".
void applyStartupTipsChoice(bool checked);

} // namespace Velmora::Extras
