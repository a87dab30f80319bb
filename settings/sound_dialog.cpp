#include "settings/sound_dialog.h"

#include "settings/settings_store.h"
#include "settings/sound_player.h"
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

QPointer<SoundDialog> openWindow;

constexpr std::array<Cue, 4> RowCues{Cue::HtmlStart, Cue::HtmlFinish, Cue::LinkStart,
                                     Cue::LinkFinish};

QString rowCaption(Cue cue)
{
    switch (cue) {
    case Cue::HtmlStart:
        return u"HTMLチェック開始時"_s;
    case Cue::HtmlFinish:
        return u"HTMLチェック終了時（このチェックが終わると自動的にリンクチェックが開始されます）"_s;
    case Cue::LinkStart:
        return u"リンクチェック開始時"_s;
    case Cue::LinkFinish:
        break;
    }
    return u"リンクチェック終了時"_s;
}

QPushButton *addButton(QWidget *parent, const QString &name, const QString &text,
                       const QRect &place)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(place);
    return button;
}

} // namespace

SoundDialog::SoundDialog(SoundSlots &sounds, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_sounds(sounds)
    , m_player(createSoundPlayer())
{
    setObjectName(u"Form3"_s);
    setWindowTitle(u"サウンドの設定"_s);
    // The designed sizes assume the 9-point Japanese gothic that the window's texts are set in.
    setFont(Ui::gothicFont(9));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(QSize(Ui::twipsToPixels(6990, this), Ui::twipsToPixels(5430, this)));

    m_player->setUp();
    for (int row = 0; row < RowCount; ++row) {
        addRow(row, RowCues[row]);
    }

    QPushButton *ok =
        addButton(this, u"Command3"_s, u"OK"_s, Ui::twipRect(1680, 4920, 1335, 375, this));
    ok->setDefault(true);
    QPushButton *cancel =
        addButton(this, u"Command4"_s, u"キャンセル"_s, Ui::twipRect(3840, 4920, 1335, 375, this));
    connect(ok, &QPushButton::clicked, this, &SoundDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &SoundDialog::reject);
}

SoundDialog::~SoundDialog() = default;

void SoundDialog::addRow(int row, Cue cue)
{
    auto *frame = new QGroupBox(rowCaption(cue), this);
    frame->setObjectName(u"Frame1_%1"_s.arg(row + 1));
    frame->setProperty("cueKey", cueKey(cue));
    frame->setGeometry(Ui::twipRect(240, 120 + 1200 * row, 6495, 975, this));

    auto *path = new QLineEdit(m_sounds[cue], frame);
    path->setObjectName(u"Text1"_s);
    path->setFont(Ui::gothicFont(11.25));
    path->setGeometry(Ui::twipRect(240, 360, 4935, 375, this));
    m_paths[row] = path;

    QPushButton *browse =
        addButton(frame, u"Command2"_s, u"..."_s, Ui::twipRect(5160, 360, 375, 375, this));
    browse->setAccessibleName(u"サウンドファイルを選ぶ"_s);
    QPushButton *preview =
        addButton(frame, u"Command1"_s, u"再生"_s, Ui::twipRect(5640, 360, 615, 375, this));
    connect(browse, &QPushButton::clicked, this, [this, path] { this->browse(path); });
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
    const QString chosen =
        Ui::prompter().openFileName(this, QString(), u"サウンドファイル(*.wav) (*.wav)"_s);
    if (!chosen.isEmpty()) {
        path->setText(chosen);
    }
}

// A store that refuses the writes leaves the slots in force for the rest of the run.
void SoundDialog::confirm()
{
    for (int row = 0; row < RowCount; ++row) {
        m_sounds[RowCues[row]] = m_paths[row]->text();
    }
    for (int row = 0; row < RowCount; ++row) {
        writeSetting(SoundSection, cueKey(RowCues[row]), m_paths[row]->text());
    }
    accept();
}

} // namespace Velmora::Settings
