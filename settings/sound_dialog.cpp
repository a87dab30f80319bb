/*
 * Edits the wave file paths of the four cues, one row each, and plays them on request. The
 * constructor fills the path boxes from the slots it was given; edits stay in the boxes until
 * confirm copies them to the slots and then to the settings store. The row number ties everything
 * together: it indexes both RowCues and m_pathBoxes. Closing runs through done, which stops a
 * preview before the dialog goes away.
 */
#include "settings/sound_dialog.h"

#include "settings/settings_store.h"
#include "settings/sound_player.h"
#include "ui/controls.h"
#include "ui/fixed_dialog.h"
#include "ui/fonts.h"
#include "ui/prompter.h"
#include "ui/twips.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace Velmora::Settings {
namespace {

// Becomes null when the closed dialog is deleted, so the next open builds a new one.
QPointer<SoundDialog> openWindow;

// Top to bottom order of the rows; addRow and confirm must use the same order, or a path would
// land in another cue's slot.
constexpr std::array<Engine::RunCue, 4> RowCues{
    Engine::RunCue::HtmlStart, Engine::RunCue::HtmlFinish, Engine::RunCue::LinkStart,
    Engine::RunCue::LinkFinish};

QString rowCaption(Engine::RunCue cue)
{
    switch (cue) {
    case Engine::RunCue::HtmlStart:
        return u"HTMLチェック開始時"_s;
    case Engine::RunCue::HtmlFinish:
        return u"HTMLチェック終了時（このチェックが終わると自動的にリンクチェックが開始されます）"_s;
    case Engine::RunCue::LinkStart:
        return u"リンクチェック開始時"_s;
    case Engine::RunCue::LinkFinish:
        break;
    }
    return u"リンクチェック終了時"_s;
}

} // namespace

SoundDialog::SoundDialog(SoundSlots &sounds, QWidget *parent)
    : QDialog(parent, Ui::fixedWindowFlags())
    , m_sounds(sounds)
    , m_player(createSoundPlayer())
{
    setObjectName(u"Form3"_s);
    setWindowTitle(u"サウンドの設定"_s);
    // The designed sizes assume the 9-point Japanese gothic that the window's texts are set in.
    setFont(Ui::dialogFont());
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    Ui::setFixedClientSize(this, 6990, 5430);

    // The player is set up once, before the preview buttons that use it exist.
    m_player->setUp();
    for (int row = 0; row < RowCount; ++row) {
        addRow(row, RowCues[row]);
    }

    QPushButton *ok = Ui::addButton(this, u"Command3"_s, u"OK"_s, {1680, 4920, 1335, 375});
    ok->setDefault(true);
    QPushButton *cancel =
        Ui::addButton(this, u"Command4"_s, u"キャンセル"_s, {3840, 4920, 1335, 375});
    connect(ok, &QPushButton::clicked, this, &SoundDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &SoundDialog::reject);
}

// Defined here, where SoundPlayer is a complete type, as the unique_ptr member needs for deleting
// it.
SoundDialog::~SoundDialog() = default;

void SoundDialog::addRow(int row, Engine::RunCue cue)
{
    auto *frame = new QGroupBox(rowCaption(cue), this);
    frame->setObjectName(u"Frame1_%1"_s.arg(row + 1));
    frame->setProperty("cueKey", cueKey(cue));
    // Rows are 1200 apart, so the tops are 120, 1320, 2520 and 3720; the last frame ends at 4695,
    // above the buttons at 4920.
    frame->setGeometry(Ui::twipRect(240, 120 + 1200 * row, 6495, 975, this));

    // The controls are children of the frame, so positions and names can repeat in each row.
    QLineEdit *path = Ui::addTextBox(frame, u"Text1"_s, {240, 360, 4935, 375});
    path->setText(m_sounds[cue]);
    m_pathBoxes[row] = path;

    QPushButton *browse = Ui::addButton(frame, u"Command2"_s, u"..."_s, {5160, 360, 375, 375});
    browse->setAccessibleName(u"サウンドファイルを選ぶ"_s);
    QPushButton *preview = Ui::addButton(frame, u"Command1"_s, u"再生"_s, {5640, 360, 615, 375});
    connect(browse, &QPushButton::clicked, this, [this, path] { this->browse(path); });
    // Plays the text now in the box, so a choice can be heard before OK stores it.
    connect(preview, &QPushButton::clicked, this, [this, path] { m_player->play(path->text()); });
}

SoundDialog *SoundDialog::open(QWidget *parent)
{
    if (openWindow) {
        openWindow->showNormal();
        openWindow->raise();
        openWindow->activateWindow();
        return openWindow;
    }
    // The dialog keeps a reference to these slots; they live in a static object and so outlast it.
    openWindow = new SoundDialog(programState().sounds, parent);
    openWindow->show();
    return openWindow;
}

SoundDialog *SoundDialog::instance()
{
    return openWindow;
}

// OK, Cancel, Escape and the close box all end here.
void SoundDialog::done(int result)
{
    m_player->close();
    QDialog::done(result);
}

void SoundDialog::browse(QLineEdit *path)
{
    // The dialog starts in the folder of the sound in that row.
    const QString chosen = Ui::prompter().openFileName(
        this, u"開く"_s, u"サウンドファイル(*.wav) (*.wav)"_s, Ui::folderOf(path->text()));
    // An empty result leaves the row's path as it was.
    if (!chosen.isEmpty()) {
        path->setText(chosen);
    }
}

// A store that refuses the writes leaves the slots in force for the rest of the run.
void SoundDialog::confirm()
{
    // All four slots are set before the first write to the store, and unedited rows are written
    // too.
    for (int row = 0; row < RowCount; ++row) {
        m_sounds[RowCues[row]] = m_pathBoxes[row]->text();
    }
    for (int row = 0; row < RowCount; ++row) {
        writeSetting(SoundSection, cueKey(RowCues[row]), m_pathBoxes[row]->text());
    }
    accept();
}

} // namespace Velmora::Settings
