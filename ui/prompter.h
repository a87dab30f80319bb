#pragma once

#include <QString>

class QWidget;

namespace Velmora::Ui {

// Answers of a Yes/No question, with the values the program tests them by.
enum Answer : short { Yes = 6, No = 7 };

// Everything that asks the user something or tells the user something in a modal box. Windows
// call it through prompter(); tests install a scripted one (testsupport/gui/scripted_prompter.h).
class Prompter {
public:
    virtual ~Prompter() = default;

    // A question with Yes and No, no icon, the program's title as caption.
    virtual Answer ask(QWidget *parent, const QString &text) = 0;
    // A message with OK only, no icon, the program's title as caption.
    virtual void tell(QWidget *parent, const QString &text) = 0;
    // A file dialog; an empty result means the user cancelled it. `filter` uses Qt's form,
    // e.g. "HTMLファイル(*.htm,*.html) (*.htm*)".
    virtual QString openFileName(QWidget *parent, const QString &title, const QString &filter) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &title, const QString &filter,
                                 const QString &initialPath) = 0;
};

// The prompter in use: the real Qt dialogs unless a test installed another.
Prompter &prompter();
// Installs `replacement` (not owned); nullptr brings back the real dialogs.
void setPrompter(Prompter *replacement);

} // namespace Velmora::Ui
