/*
 * Shows the three check choices as boxes and copies them into the shared program state on OK. The
 * constructor builds the boxes, then fills them from programState(), so a new window shows the
 * values in force. confirm runs the other way: boxes to memory, memory to the store, then close.
 * open keeps to a single window by remembering the one it made.
 */
#include "settings/scope_dialog.h"

#include "settings/program_state.h"
#include "ui/controls.h"
#include "ui/fixed_dialog.h"
#include "ui/fonts.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Settings {
namespace {

// Turns null by itself once the dialog is deleted, which WA_DeleteOnClose brings about on closing;
// a plain pointer would dangle and open would use it.
QPointer<ScopeDialog> openWindow;

} // namespace

ScopeDialog::ScopeDialog(QWidget *parent)
    : QDialog(parent, Ui::fixedWindowFlags())
{
    setObjectName(u"Form5"_s);
    setWindowTitle(u"調べる対象"_s);
    // Laid out in the 9-point Japanese gothic of the other settings windows.
    setFont(Ui::dialogFont());
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    Ui::setFixedClientSize(this, 4575, 3030);
    buildControls();

    // Must follow buildControls, because the box pointers are null until then.
    const CheckChoices &choices = programState().checks;
    m_httpsLinksBox->setChecked(choices.httpsLinks);
    m_httpStatusBox->setChecked(choices.httpStatus);
    m_localFilesBox->setChecked(choices.localFiles);
}

ScopeDialog::~ScopeDialog() = default;

void ScopeDialog::buildControls()
{
    Ui::addLabel(this, u"Label1"_s, u"http:// のリンクのほかに調べるもの："_s,
                 {120, 240, 4335, 255});
    m_httpsLinksBox =
        Ui::addCheckBox(this, u"Check1"_s, u"https のリンクも調べる(&H)"_s, {360, 600, 4095, 300});
    m_httpStatusBox = Ui::addCheckBox(this, u"Check2"_s, u"HTTP のエラーもリンク切れにする(&S)"_s,
                                      {360, 960, 4095, 300});
    m_localFilesBox = Ui::addCheckBox(this, u"Check3"_s, u"相対アドレスのファイルも調べる(&L)"_s,
                                      {360, 1320, 4095, 300});
    QLabel *note = Ui::addLabel(
        this, u"Label2"_s,
        u"どれも選ばなければ、http:// のリンクだけを、返ってきたページの文章で判定します。"_s,
        {240, 1740, 4215, 540});
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    QPushButton *ok = Ui::addButton(this, u"Command1"_s, u"OK"_s, {1740, 2400, 1095, 375});
    ok->setDefault(true);
    QPushButton *cancel =
        Ui::addButton(this, u"Command2"_s, u"キャンセル"_s, {3060, 2400, 1095, 375});
    connect(ok, &QPushButton::clicked, this, &ScopeDialog::confirm);
    // Cancel needs no undo: the boxes are copies, and only confirm writes them back.
    connect(cancel, &QPushButton::clicked, this, &ScopeDialog::close);
}

ScopeDialog *ScopeDialog::open(QWidget *parent)
{
    if (openWindow) {
        // showNormal also restores a minimised window. The constructor does not run again, so
        // ticks not yet confirmed stay.
        openWindow->showNormal();
        openWindow->raise();
        openWindow->activateWindow();
        return openWindow;
    }
    openWindow = new ScopeDialog(parent);
    openWindow->show();
    return openWindow;
}

ScopeDialog *ScopeDialog::instance()
{
    return openWindow;
}

// The choices take effect at the next check and are stored for the next start; a store that
// cannot be written keeps them for this session.
void ScopeDialog::confirm()
{
    CheckChoices &choices = programState().checks;
    choices.httpsLinks = m_httpsLinksBox->isChecked();
    choices.httpStatus = m_httpStatusBox->isChecked();
    choices.localFiles = m_localFilesBox->isChecked();
    writeCheckChoices(choices);
    close();
}

} // namespace Velmora::Settings
