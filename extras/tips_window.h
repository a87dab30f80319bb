#pragma once

#include <QDialog>
#include <QRandomGenerator>
#include <QStringList>

class QCheckBox;
class QLabel;

namespace Velmora::Extras {

// The name of the tips file in the program folder.
inline const QString TipsFileName = QStringLiteral("TIPOFDAY.TXT");

// What the tips window shows when the tips file is missing.
QString missingTipsFileText();

// The tips window "frmTip": one tip drawn at random from the tips file, another on request, the
// start-up switch, a way to the about window and the two outside links. Building the window is
// its load step: it ticks the start-up box (which stores "1"), seeds the generator from the clock
// and reads the tips file anew.
class TipsWindow final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TipsWindow)

public:
    explicit TipsWindow(QWidget *parent = nullptr);

    // Opens a new tips window modally over `parent` and returns once it has closed.
    static void showModal(QWidget *parent);

    // Appends every line of the file at `path` to TipLines and draws a tip. Returns false, and
    // reads nothing, when `path` is empty or names no ordinary file: a folder or a hidden file
    // counts as missing.
    bool LoadTips(const QString &path);
    // Shows the tip at TipIndex; with no tips it changes nothing.
    void DisplayCurrentTip();

    // The tips read so far, in file order; positions count from 1.
    const QStringList &TipLines() const { return m_tipLines; }
    // The position in TipLines of the tip on display.
    qint32 TipIndex() const { return m_tipIndex; }

private:
    void PickRandomTip();
    float nextUnitFloat();
    void buildPicture();
    void buildControls();
    void load();
    void openAboutWindow();

    QStringList m_tipLines;
    qint32 m_tipIndex = 0;
    QRandomGenerator m_random;
    QLabel *m_tipText = nullptr;       // lblTipText
    QCheckBox *m_startupBox = nullptr; // chkLoadTipsAtStartup
};

} // namespace Velmora::Extras
