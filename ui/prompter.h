#pragma once

#include <QString>

class QWidget;

namespace Velmora::Ui {

// Answers of a Yes/No question, with the values the program tests them by.
enum Answer : short { Yes = 6, No = 7 };

// The file-type filter of the open and save dialogs for HTML files: its label names the patterns
// the user sees, and the pattern in parentheses is the one the dialog applies.
inline const QString HtmlFileFilter = QStringLiteral("HTMLファイル(*.htm,*.html) (*.htm*)");

// Everything that asks the user something or tells the user something in a modal box. Windows
// call it through prompter(); tests install a scripted one (testsupport/gui/scripted_prompter.h).
class Prompter {
public:
    virtual ~Prompter() = default;

    // A question with Yes and No, no icon, the program's title as caption.
    virtual Answer ask(QWidget *parent, const QString &text) = 0;
    // A message with OK only, no icon, the program's title as caption.
    virtual void tell(QWidget *parent, const QString &text) = 0;
    // File dialogs; an empty result means the user cancelled. `filter` uses Qt's form, a label
    // and the patterns in parentheses at its end (HtmlFileFilter), and only the label is shown.
    // The open dialog starts in `startFolder` (the working folder when empty); the save dialog at
    // `startPath`, a folder or a file name to offer.
    virtual QString openFileName(QWidget *parent, const QString &title, const QString &filter,
                                 const QString &startFolder) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &title, const QString &filter,
                                 const QString &startPath) = 0;
};

// Where a file dialog for `path` starts: the folder that holds it, or empty (the working folder)
// when there is no path.
QString folderOf(const QString &path);

// The prompter in use: the real Qt dialogs unless a test installed another.
Prompter &prompter();
// Installs `replacement` (not owned); nullptr brings back the real dialogs.
void setPrompter(Prompter *replacement);

} // namespace Velmora::Ui
