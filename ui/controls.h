#pragma once

#include "ui/twips.h"

#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace Velmora::Ui {

class LinkLabel;

// The windows build their controls from their designed layouts with these. Each control gets its
// designed control name as object name, which tests find it by, and a place in twips of its
// parent's client area. Labels show their text as plain text, never as markup.

QPushButton *addButton(QWidget *parent, const QString &name, const QString &text,
                       const TwipRect &place);
QLabel *addLabel(QWidget *parent, const QString &name, const QString &text, const TwipRect &place);
// A label at the given top left corner, sized to its text in the font it has by then.
QLabel *addFittedLabel(QWidget *parent, const QString &name, const QString &text, int left,
                       int top);
// A link label at the given top left corner, sized to its text.
LinkLabel *addLinkLabel(QWidget *parent, const QString &name, const QString &text, int left,
                        int top);
// A check box, clear; an "&" in the text marks its access key, which its spoken name leaves out.
QCheckBox *addCheckBox(QWidget *parent, const QString &name, const QString &text,
                       const TwipRect &place);
// An empty text box in the text boxes' 11.25 pt gothic face.
QLineEdit *addTextBox(QWidget *parent, const QString &name, const TwipRect &place);

} // namespace Velmora::Ui
